#pragma once
// Texts cut to fit their place: a label or a combo box whose text is wider
// than its room shows it cut at the right with "…", and the whole text is
// its tool-tip. The widget's own text stays whole (what is read or copied
// from it is the whole text).
#include <QComboBox>
#include <QString>

class QLabel;

// The label paints its text cut with "…" while it does not fit, and may be
// laid out narrower than its text.
void ynElideToFit(QLabel* label);

// The text a label made to fit shows at its present width.
QString ynShownText(const QLabel* label);

// A combo box whose current text is cut with "…" where it does not fit its
// field; the whole text is the tool-tip.
class CYnElidedComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CYnElidedComboBox(QWidget* parent = nullptr);

    // The current text as the box shows it at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    void updateToolTip();
};

#pragma once
// Labels that shorten their text with an ellipsis instead of growing.
// CYnLabel elides on one line; CYnLabelElide word-wraps over as many lines
// as fit its height and elides only the last one. CYnStaticTextLabel keeps
// its laid-out line between paints.
#include <QFont>
#include <QList>
#include <QStaticText>
#include <QStringList>

#include "YnWidgetBase.h"

class CYnLabel : public CYnlabelBase
{
    Q_OBJECT
public:
    explicit CYnLabel(QWidget* parent = nullptr);

    virtual void setText(const QString& text);
    void setElideMode(int mode);
    int elideMode() const { return m_elideMode; }
    QString fullText() const { return m_fullText; }

protected:
    int m_elideMode = Qt::ElideNone;
    QString m_fullText;
};

class CYnLabelElide : public CYnLabel
{
    Q_OBJECT
public:
    explicit CYnLabelElide(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    virtual QString text() const;

    // The segments the text was cut into by the last setText (empty in the
    // single-line case); exposed for the owner's layout decisions.
    QList<CYnlabelBase*> lineLabels() const { return m_lines; }

    // Cuts text into the lines that fit area with fm (exposed for tests).
    static QStringList splitLines(const QString& text, const QFontMetrics& fm, const QRect& area);

private:
    QLabel* m_inner;
    QList<CYnlabelBase*> m_lines;
};

// A label of one line of plain text that lays its text out once and keeps
// it (QStaticText) until the text or the font changes: a plain QLabel
// shapes its text again on every paint, which is most of the cost of a
// label repainted every frame while its parent slides. It looks as a plain
// label does (alignment, margin, colour from the palette or the style
// sheet's plain state, clipped to the label); text with line breaks, outer
// spaces or a buddy's mnemonic, an indent, word wrap or a picture is left to
// QLabel.
class CYnStaticTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CYnStaticTextLabel(const QString& text = QString(), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    bool drawsItself() const;

    QStaticText m_laidOut;
    QString m_laidOutText;
    QFont m_laidOutFont;
};

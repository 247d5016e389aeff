/*
 * Cuts a text to its widget's present width in two ways: an event filter takes over the painting
 * of a plain QLabel, and a combo box subclass overrides its own. The cut is worked out afresh from
 * the current width and font at each paint, so no shortened text is stored and the widget's own
 * text is never touched. Both ways share the same cutting and tool-tip helpers, and the tip is set
 * only while something is cut. ynShownText() reports a cut only for a label that went through
 * ynElideToFit() first.
 */
#include "YnElide.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextDocument>

namespace {

const char* const kElideProperty = "ynElidesToFit";

QString elided(const QFontMetrics& metrics, const QString& text, int width)
{
    // One line: what a label shows of a text with line breaks is its first
    // line, cut like the rest.
    return metrics.elidedText(text, Qt::ElideRight, qMax(0, width));
}

// The label's margin() is not part of its contents margins, so it is taken off separately: a
// contents rect 100 wide with a margin of 4 leaves 92 for the text.
QRect textRect(const QLabel* label)
{
    const int m = label->margin();
    return label->contentsRect().adjusted(m, m, -m, -m);
}

// Turning the plain text into rich text keeps markup-like characters in it literal and lets a long
// tip wrap. Text that fits clears the tip, so a tip set elsewhere on such a widget does not last.
// The comparison matters because this runs on every paint, and setToolTip() sends a change event
// each time.
void setWholeTextTip(QWidget* w, const QString& whole, bool cut)
{
    const QString tip = cut ? Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal) : QString();
    if (w->toolTip() != tip) w->setToolTip(tip);
}

class ElideFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label) return false;
        switch (event->type()) {
            case QEvent::Paint: {
                const QString whole = label->text();
                const QString shown = ynShownText(label);
                setWholeTextTip(label, whole, shown != whole);
                // Text that fits is left to the label's own painting; returning true below stops
                // that painting, or the whole text would be drawn over the cut one.
                if (shown == whole) return false;
                QPainter painter(label);
                const int align =
                    int(QStyle::visualAlignment(label->layoutDirection(), label->alignment())) | Qt::TextSingleLine;
                label->style()->drawItemText(&painter, textRect(label), align, label->palette(),
                                             label->isEnabled(), shown, label->foregroundRole());
                return true;
            }
            case QEvent::Resize:
            case QEvent::FontChange:
            case QEvent::Show: {
                const QString whole = label->text();
                setWholeTextTip(label, whole, ynShownText(label) != whole);
                break;
            }
            default:
                break;
        }
        return false;
    }
};

}  // namespace

void ynElideToFit(QLabel* label)
{
    if (!label || label->property(kElideProperty).toBool()) return;
    label->setProperty(kElideProperty, true);
    label->setWordWrap(false);
    // The layout may give it less than its text: it is cut, not the window.
    label->setMinimumWidth(1);
    label->installEventFilter(new ElideFilter(label));
}

QString ynShownText(const QLabel* label)
{
    if (!label) return QString();
    const QString whole = label->text();
    // Rich text is never cut, since shortening its source could split a tag.
    if (!label->property(kElideProperty).toBool() || label->textFormat() == Qt::RichText) return whole;
    const QString shown = elided(label->fontMetrics(), whole, textRect(label).width());
    return shown;
}

// ---------------------------------------------------------------------------

CYnElidedComboBox::CYnElidedComboBox(QWidget* parent) : QComboBox(parent)
{
    // Narrower than its longest entry where the window has no more room.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The size hint asks for about eight characters and an icon instead of the longest entry.
    setMinimumContentsLength(8);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        updateToolTip();
        update();
    });
}

QString CYnElidedComboBox::shownText() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn a pixel in from each side of the field.
    return elided(fontMetrics(), currentText(), field.width() - 2);
}

void CYnElidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    // The frame and arrow are drawn with the unchanged option; only the label step gets the cut
    // text.
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void CYnElidedComboBox::resizeEvent(QResizeEvent* ev)
{
    QComboBox::resizeEvent(ev);
    updateToolTip();
}

void CYnElidedComboBox::updateToolTip()
{
    const QString whole = currentText();
    setWholeTextTip(this, whole, shownText() != whole);
}

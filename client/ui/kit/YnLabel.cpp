/*
 * Fits label text to the label's size, and draws unchanging single lines from a stored layout.
 * CYnLabel elides against its width; CYnLabelElide does the same or, when word wrap and an elide
 * mode are on, cuts the text with splitLines and shows each piece in a child label. Both measure
 * at the moment setText is called, so size and font should be set first. CYnStaticTextLabel works
 * at paint time: drawsItself decides between the stored layout and QLabel's own painting.
 */
#include "YnLabel.h"

#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

CYnLabel::CYnLabel(QWidget* parent) : CYnlabelBase(parent) {}

void CYnLabel::setText(const QString& text)
{
    m_fullText = text;
    // With ElideNone the text passes unchanged; otherwise it is cut to the width the label has
    // now.
    QLabel::setText(
        QFontMetrics(font()).elidedText(text, static_cast<Qt::TextElideMode>(m_elideMode), width()));
}

void CYnLabel::setElideMode(int mode)
{
    m_elideMode = mode;
    setText(m_fullText);
}

// ---------------------------------------------------------------------------
CYnLabelElide::CYnLabelElide(QWidget* parent) : CYnLabel(parent), m_inner(new QLabel(this))
{
    m_inner->setObjectName(objectName());
    // Kept hidden: it only stores the uncut text that text() returns.
    m_inner->hide();
}

QString CYnLabelElide::text() const
{
    return m_inner->text();
}

QStringList CYnLabelElide::splitLines(const QString& text, const QFontMetrics& fm, const QRect& area)
{
    QString unified = text;
    // All breaks become \r\n and the split is at \n, so a paragraph before a break keeps its \r.
    // "a\n\nb" gives "a\r", "\r" and "b": the blank line is not empty and survives as a line.
    unified.replace("\r\n", "\r");
    unified.replace("\n", "\r");
    unified.replace("\r", "\r\n");
    const QStringList paragraphs = unified.split("\n", Qt::KeepEmptyParts);

    auto lineWidth = [&](const QString& s) { return fm.boundingRect(area, Qt::TextSingleLine, s).width(); };

    QStringList segments;
    for (const QString& para : paragraphs) {
        int start = 0;
        while (start < para.size()) {
            // Longest prefix that fits; at least one character so the split
            // always advances.
            int lo = 1, hi = para.size() - start, best = 1;
            // Binary search, taking a longer prefix to be no narrower. With 10 characters left and
            // 6 that fit, mid runs 5, 8, 6, 7 and best ends at 6. It counts characters, so a cut
            // may fall inside a word.
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                if (lineWidth(para.mid(start, mid)) <= area.width()) {
                    best = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            if (start + best >= para.size()) {
                segments << para.mid(start);
                break;
            }
            segments << para.mid(start, best);
            start += best;
        }
    }
    segments.removeAll(QString());

    int sum = 0;
    for (int i = 0; i < segments.size(); ++i) {
        sum += fm.boundingRect(area, Qt::TextSingleLine, segments[i]).height() + fm.leading();
        if (sum > area.height()) {
            const QString rest = segments.mid(i).join(QString());
            segments.erase(segments.begin() + i, segments.end());
            if (segments.isEmpty())
                segments << rest;
            else
                segments.last() += rest;
            break;
        }
    }
    return segments;
}

void CYnLabelElide::setText(const QString& text)
{
    if (QLayout* l = layout()) {
        for (CYnlabelBase* line : qAsConst(m_lines)) {
            l->removeWidget(line);
            delete line;
        }
    }
    m_lines.clear();
    // An empty text of its own keeps this label from painting beneath its line labels.
    CYnLabel::setText(QString());
    m_inner->setText(QString());

    if (wordWrap() && !hasScaledContents() && m_elideMode != Qt::ElideNone) {
        const QFontMetrics fm = fontMetrics();
        const int m = margin();
        const QRect area = rect().adjusted(m, m, -m, -m);
        const QStringList segments = splitLines(text, fm, area);
        QLayout* l = layout();
        if (!l) {
            l = new QVBoxLayout(this);
            l->setContentsMargins(m, m, m, m);
            l->setSpacing(0);
        }
        for (int i = 0; i < segments.size(); ++i) {
            auto* line = new CYnlabelBase(this);
            line->setObjectName(objectName());
            const bool last = i == segments.size() - 1;
            // Only the last line can carry the overflow joined on by splitLines, so only it is
            // elided.
            line->setText(last ? fm.elidedText(segments[i], Qt::ElideRight, area.width()) : segments[i]);
            l->addWidget(line);
            m_lines << line;
        }
        CYnLabel::setText(QString());
    } else {
        QString shown = text;
        const QFontMetrics fm = fontMetrics();
        if (m_elideMode != Qt::ElideNone && fm.horizontalAdvance(text) > width())
            shown = fm.elidedText(text, static_cast<Qt::TextElideMode>(m_elideMode), width());
        CYnLabel::setText(shown);
    }
    m_inner->setText(text);
}

// ---------------------------------------------------------------------------
CYnStaticTextLabel::CYnStaticTextLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    m_laidOut.setTextFormat(Qt::PlainText);
    m_laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
}

bool CYnStaticTextLabel::drawsItself() const
{
    const QString shown = text();
    if (shown.isEmpty() || textFormat() != Qt::PlainText || wordWrap() || indent() > 0 || frameWidth() != 0 ||
        buddy() || hasSelectedText() || textInteractionFlags() & Qt::TextSelectableByMouse)
        return false;
    if (shown.front().isSpace() || shown.back().isSpace()) return false;
    for (QChar c : shown) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QLatin1Char('\t'))
            return false;
    }
    return true;
}

void CYnStaticTextLabel::paintEvent(QPaintEvent* ev)
{
    if (!drawsItself()) {
        QLabel::paintEvent(ev);
        return;
    }
    const QString shown = text();
    // Compared at paint time, since QLabel::setText is not virtual: a change by any route is
    // caught at the next paint.
    if (shown != m_laidOutText || font() != m_laidOutFont) {
        m_laidOut.setText(shown);
        m_laidOut.prepare(QTransform(), font());
        m_laidOutText = shown;
        m_laidOutFont = font();
    }
    QPainter painter(this);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    // Left and right follow the direction of the text, not of the widget: a plain AlignLeft
    // becomes AlignRight for right-to-left text.
    const int align =
        QStyle::visualAlignment(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    // Placed as QPainter::drawText places one line in a rectangle.
    const QSizeF size = m_laidOut.size();
    // The offsets share out the free space: in an area 100 wide, text 40 wide starts 30 in when
    // centred and 60 in when right-aligned. Wider text gives a negative offset.
    qreal x = area.x();
    qreal y = area.y();
    if (align & Qt::AlignRight)
        x += area.width() - size.width();
    else if (align & Qt::AlignHCenter)
        x += (area.width() - size.width()) / 2;
    if (align & Qt::AlignBottom)
        y += area.height() - size.height();
    else if (align & Qt::AlignVCenter)
        y += (area.height() - size.height()) / 2;
    // Text larger than the area would otherwise paint into the margin; the clip is set only then.
    if (!QRectF(area).contains(QRectF(QPointF(x, y), size))) painter.setClipRect(area, Qt::IntersectClip);
    // The colour a plain label takes: the palette's, in the widget's state.
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(option.palette.color(foregroundRole()));
    painter.setFont(font());
    painter.drawStaticText(QPointF(x, y), m_laidOut);
}

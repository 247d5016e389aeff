#include "YnLabel.h"

#include <QFontMetrics>
#include <QLayout>
#include <QVBoxLayout>

CYnLabel::CYnLabel(QWidget* parent) : CYnlabelBase(parent) {}

void CYnLabel::setText(const QString& text)
{
    m_fullText = text;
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
    m_inner->hide();
}

QString CYnLabelElide::text() const
{
    return m_inner->text();
}

QStringList CYnLabelElide::splitLines(const QString& text, const QFontMetrics& fm, const QRect& area)
{
    QString unified = text;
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

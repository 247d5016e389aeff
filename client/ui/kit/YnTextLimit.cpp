/*
 * Sets character limits on line edits and cuts rich text boxes down in place. cutTextOverLimit()
 * first fixes two ranges from the unchanged plain text, one ending at the cursor and one at the
 * document's end, and only then removes them as one edit. Positions, weights and document
 * characters must therefore match one to one.
 */
#include "YnTextLimit.h"

#include <QLineEdit>
#include <QObject>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

QString textLimitHint(int maxLength)
{
    return QObject::tr("最多%1个字").arg(maxLength);
}

void setTextLimit(QLineEdit* edit, int maxLength)
{
    if (!edit) return;
    edit->setMaxLength(maxLength);
    edit->setPlaceholderText(textLimitHint(maxLength));
    edit->setToolTip(textLimitHint(maxLength));
}

QString withoutObjectMarks(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

int cutTextOverLimit(QTextEdit* edit, int over, const QVector<int>& weights,
                     const YnWholePieceStart& wholePieceStart)
{
    if (!edit || over <= 0) return 0;
    QTextDocument* doc = edit->document();
    // toPlainText keeps one character per document position (a picture is
    // its U+FFFC, a paragraph break one '\n').
    const QString text = doc->toPlainText();
    const int size = text.size();
    auto weight = [&](int i) { return weights.isEmpty() ? 1 : weights.value(i, 1); };
    // Moves a cut only towards the start, so a piece or surrogate pair goes whole and more than
    // asked may be removed.
    auto settle = [&](int b) {
        if (wholePieceStart) b = qBound(0, wholePieceStart(text, b), b);
        if (b > 0 && b < size && text.at(b).isLowSurrogate() && text.at(b - 1).isHighSurrogate()) --b;
        return b;
    };
    auto sum = [&](int from, int to) {
        int s = 0;
        for (int i = from; i < to; ++i) s += weight(i);
        return s;
    };

    const int pos = qBound(0, edit->textCursor().position(), size);
    int from = pos;
    // With 12 characters of weight 1, the cursor at 1 and 3 over, this takes 1 before the cursor;
    // the tail then starts at 10 and gives 2.
    for (int taken = 0; from > 0 && taken < over;) taken += weight(--from);
    from = settle(from);
    int removed = sum(from, pos);
    int tail = size;
    if (removed < over) {
        for (int taken = removed; tail > pos && taken < over;) taken += weight(--tail);
        tail = qMax(pos, settle(tail));
        removed += sum(tail, size);
    }

    QTextCursor cut(doc);
    cut.beginEditBlock();
    // The tail goes first, so that from and pos still fit the document.
    if (tail < size) {
        cut.setPosition(tail);
        cut.setPosition(size, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
    if (from < pos) {
        cut.setPosition(from);
        cut.setPosition(pos, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
    cut.endEditBlock();
    // Undoing the cut would bring back what went over, and the cut again:
    // the history ends here, as it would after the text was set anew.
    doc->clearUndoRedoStacks();
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(from);
    edit->setTextCursor(cursor);
    return removed;
}

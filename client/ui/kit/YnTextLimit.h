#pragma once
// Limits a line edit to a number of characters and says so before the user
// types (the placeholder and the tool-tip), so a text cut at the limit does
// not come as a surprise.
//
// A rich text box is limited by cutting what went over out of its document
// where it was typed or pasted: the document is edited in place, so the
// emoticons and pictures it holds stay pictures (a document put back from
// its plain text would turn each into an invisible U+FFFC).
#include <QString>
#include <QVector>
#include <functional>

class QLineEdit;
class QTextEdit;

void setTextLimit(QLineEdit* edit, int maxLength);
QString textLimitHint(int maxLength);

// What a cut may not split, given the edit's plain text (one character per
// document position) and a position where a cut would begin: the start of
// the piece that position lies inside, or the position itself. A surrogate
// pair is never split, whatever this says.
using YnWholePieceStart = std::function<int(const QString& plainText, int position)>;

// Removes `over` units from the edit: those just before the cursor (what was
// typed or pasted last) and, when the cursor is nearer the start than that,
// the rest from the end. `weights` gives what the document character at each
// position counts (empty: every character counts one). The cursor stays
// where the cut began, and the undo history ends at the cut. Returns the
// number of units removed (at least `over`, more when a piece had to go
// whole).
int cutTextOverLimit(QTextEdit* edit, int over, const QVector<int>& weights = {},
                     const YnWholePieceStart& wholePieceStart = {});

// The text as it may enter an input: without U+FFFC, the stand-in of a
// picture in a document's plain text, which is no text of its own.
QString withoutObjectMarks(QString text);

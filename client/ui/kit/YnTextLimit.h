#pragma once
// Limits a line edit to a number of characters and says so before the user
// types (the placeholder and the tool-tip), so a text cut at the limit does
// not come as a surprise.
#include <QString>

class QLineEdit;

void setTextLimit(QLineEdit* edit, int maxLength);
QString textLimitHint(int maxLength);

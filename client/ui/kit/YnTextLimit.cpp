#include "YnTextLimit.h"

#include <QLineEdit>
#include <QObject>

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

#include "YnLiveSdkRecords.h"

SharedYnBasePtr makeLiveRecord(int type, int value, const std::wstring& text)
{
    return std::make_shared<_YnBase>(type, value, text);
}

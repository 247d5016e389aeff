/*
 * Builds live event records behind shared base pointers and recognises a member stream by runtime
 * type plus flag.
 */
#include "YnLiveSdkRecords.h"

SharedYnBasePtr makeLiveRecord(int type, int value, const std::wstring& text)
{
    return std::make_shared<_YnBase>(type, value, text);
}

SharedYnBasePtr makeStreamStatus(int type, int stream, bool memberStream)
{
    auto record = std::make_shared<_YnLiveStreamStatus>();
    record->type = type;
    record->value = stream;
    record->memberStream = memberStream;
    return record;
}

bool isMemberStream(const SharedYnBasePtr& record)
{
    // A null record or one of another type casts to null, so both answer false.
    const auto status = std::dynamic_pointer_cast<_YnLiveStreamStatus>(record);
    return status && status->memberStream;
}

#include "YnHttpResult.h"

#include "YnHttpMgr.h"
#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnLog.h"
#include "mycpp/myString.h"

namespace {

const char* const kSource = "http\\YnHttpResult";

// The session row's token, taken out of the reply's headers and stored in
// the manager: 0, or the code the requester gets instead (the header
// parser's, or 6). Out of line, as are the warnings below: a log line is
// built in a buffer of 2 KiB on the stack, and a function that writes one
// reserves it on every call, so every reply ran that much deeper.
__attribute__((noinline)) int storeSessionToken(const std::string& headers)
{
    YnHttpHeaderMap map;
    const int r = parseHttpHeaders(headers, map);
    if (r != 0) return r;
    const auto cookie = map.find("Set-Cookie");
    const std::string token =
        cookie == map.end() ? std::string() : CYnHttpResult::tokenOfSetCookie(cookie->second);
    if (token.empty()) {
        YNLOG_WARN(kSource) << "session reply without a usable Set-Cookie token";
        return 6;
    }
    // Stored at once, on this worker, before the requester hears of it.
    if (!CYnHttpMgr::instance().setCookie(mycpp::myString::toString(token))) return 6;
    return 0;
}

__attribute__((noinline, cold)) void warnUnreadable(int apiIndex)
{
    YNLOG_WARN(kSource) << "reply of row " << apiIndex << " could not be read";
}

__attribute__((noinline, cold)) void warnRefused(int apiIndex, int httpStatus)
{
    YNLOG_WARN(kSource) << "row " << apiIndex << " refused with HTTP " << httpStatus;
}

}  // namespace

CYnHttpResult::CYnHttpResult()
{
    setCallback([this](const std::shared_ptr<_YnBase>& record, void* user) { onNotify(record, user); },
                nullptr);
}

CYnHttpResult::~CYnHttpResult()
{
    setEnabled(false);
}

std::string CYnHttpResult::tokenOfSetCookie(const std::string& value)
{
    const std::vector<std::string> attributes = mycpp::myString::splitA(value, ';');
    if (attributes.empty()) return std::string();
    const std::vector<std::string> pair = mycpp::myString::splitA(attributes.front(), '=');
    if (pair.size() < 2) return std::string();
    return pair[1];
}

void CYnHttpResult::dispatch(const std::string& headers, const std::string& body, int apiIndex, int tag,
                             bool onUiThread, YnHttpCallback callback, int httpStatus)
{
    const bool refused = httpStatus >= 400;
    if (apiIndex == eHttpApiSession && !refused) {
        const int r = storeSessionToken(headers);
        if (r != 0) {
            postResult(apiIndex, r, nullptr, tag, onUiThread, std::move(callback));
            return;
        }
    }

    std::shared_ptr<_YnBase> data = makeHttpRecord(apiIndex);
    if (!data) return;  // rows that deliver nothing

    int code = 13;
    try {
        code = parseHttpResult(data, body, apiIndex);
    } catch (...) {
        // Whatever the body held, the requester hears of it once.
        warnUnreadable(apiIndex);
    }
    if (refused) {
        warnRefused(apiIndex, httpStatus);
        // Never a success; with nothing to read it with, the back end's failure.
        if (code == 0 || code == 1) code = 12;
    }
    // A failed read still hands over what the reader filled in.
    auto record = std::make_shared<_YnHttpResultNotify>();
    record->apiIndex = apiIndex;
    record->code = code;
    record->tag = tag;
    record->onUiThread = onUiThread;
    if (refused && data) record->text = data->text;  // the service's own message
    record->data = std::move(data);
    record->callback = std::move(callback);
    deliver(record);
}

void CYnHttpResult::postResult(int apiIndex, int code, const std::shared_ptr<_YnBase>& data, int tag,
                               bool onUiThread, YnHttpCallback callback)
{
    auto record = std::make_shared<_YnHttpResultNotify>();
    record->apiIndex = apiIndex;
    record->code = code;
    record->tag = tag;
    record->onUiThread = onUiThread;
    record->data = data;
    record->callback = std::move(callback);
    deliver(record);
}

void CYnHttpResult::deliver(const std::shared_ptr<_YnHttpResultNotify>& record)
{
    if (!record || !record->callback) return;
    if (!record->onUiThread) {
        record->callback(record);
        return;
    }
    // Dropped when the window is gone (shutdown): the callback never runs
    // on a thread it did not ask for.
    if (isEnabled() && isCreated()) notify(record);
}

void CYnHttpResult::onNotify(const std::shared_ptr<_YnBase>& record, void*)
{
    auto result = std::dynamic_pointer_cast<_YnHttpResultNotify>(record);
    if (!result || !result->callback) return;
    // The callback may hold the last reference to its requester's state;
    // take it out of the record so both go when the call is done.
    YnHttpCallback callback;
    callback.swap(result->callback);
    callback(result);
}

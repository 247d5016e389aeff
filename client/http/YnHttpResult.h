#pragma once
// Turns the raw reply of an API request into the typed result its requester
// waits for, and delivers it: at once on the HTTP worker's thread, or on the
// UI thread through the hidden window when the requester asked for that.
#include <functional>
#include <memory>
#include <string>

#include "YnBase.h"
#include "YnNotify.h"

// The result every API requester receives. Its code is the base record's
// `code`: 0 for success, otherwise a code of the error-text table (1 internal
// error, 6 no usable session, 12 back-end failure, 13 unreadable reply, or
// the reply reader's own code).
struct _YnHttpResult : public _YnBase
{
    int apiIndex = 0;
    int tag = 0;  // the requester's tag, unchanged
    bool onUiThread = false;
    std::shared_ptr<_YnBase> data;  // the row's typed record; empty when no reply could be read
};

typedef std::function<void(const std::shared_ptr<_YnHttpResult>&)> YnHttpCallback;

// The record that travels to the UI thread: the result plus its callback.
struct _YnHttpResultNotify : public _YnHttpResult
{
    YnHttpCallback callback;
};

class CYnHttpResult : public CYnNotify
{
public:
    CYnHttpResult();
    ~CYnHttpResult() override;

    // A request on a row that delivers that brought a reply: headers and body
    // are its raw UTF-8 bytes (the headers are read for the session row only,
    // and the workers hand them over for that row alone). The callback runs exactly once whatever the
    // body holds (a reader that fails or throws gives its code, or 13).
    // httpStatus 400 and above marks a refusal whose body carries the
    // service's message: no session is taken from it and a reader's 0 (or a
    // row without a reader) becomes 12, the reader's text kept in the
    // result's text.
    // Both take the callback over into the result they deliver.
    void dispatch(const std::string& headers, const std::string& body, int apiIndex, int tag, bool onUiThread,
                  YnHttpCallback callback, int httpStatus = 0);
    void postResult(int apiIndex, int code, const std::shared_ptr<_YnBase>& data, int tag, bool onUiThread,
                    YnHttpCallback callback);
    void deliver(const std::shared_ptr<_YnHttpResultNotify>& record);

    // The session token of a Set-Cookie value ("name=token; attributes"),
    // or "" when the value has no "name=value" first part.
    static std::string tokenOfSetCookie(const std::string& value);

private:
    void onNotify(const std::shared_ptr<_YnBase>& record, void* user);
};

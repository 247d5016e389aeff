#pragma once
// Every request of the client to the service's HTTP API goes through the one
// CYnHttpMgr: a caller names an API row (YnHttpTable.h), hands over the
// parameter text and a callback, and the request is queued on the worker
// with the fewest waiting requests. The worker sends it with the session
// cookie and the user agent when the row asks for them and hands the reply
// to the result dispatcher (YnHttpResult.h).
//
// Parameter texts are built with ynHttpParams (YnHttpParams.h), which
// percent-encodes every value.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YnHttpResult.h"
#include "YnHttpTable.h"
#include "YnHttpUrls.h"
#include "YnHttpW.h"
#include "mycpp/myDeque.h"
#include "mycpp/myLock.h"
#include "mycpp/singleton.h"

class IHttpLibrary;
class CYnHttpMgr;

// One queued request.
struct _YnHttpTask
{
    int apiIndex = 0;
    std::wstring params;  // an absent parameter text is stored empty
    int tag = 0;
    bool onUiThread = false;
    YnHttpCallback callback;
};

// A request worker: a queue with its own thread and its own library object.
class CYnHttpTask : public mycpp::myDequeThread<std::shared_ptr<_YnHttpTask>>
{
public:
    CYnHttpTask(CYnHttpMgr& mgr, CYnHttpResult* result);
    ~CYnHttpTask() override;

    void process(const std::shared_ptr<_YnHttpTask>& item);
    // Performs one request on the calling thread: 0 when it was sent (or
    // failed on a row that delivers nothing), 12 when it failed on a row that
    // delivers (after posting the failure). An HTTP error status with a body
    // is read by the row's reader but always delivered as a failure; a reply
    // body over 32 MiB is refused (logged) as a failed transfer.
    // The callback is taken over: it travels on to the result, not copied.
    int execute(int apiIndex, const std::wstring& params, int tag, bool onUiThread, YnHttpCallback callback);

    // A queued request wakes the worker at once; an idle worker sleeps until
    // one is queued or it is stopped.
    void push(const std::shared_ptr<_YnHttpTask>& item, bool front = false) override;
    void push(const std::vector<std::shared_ptr<_YnHttpTask>>& items, bool front = false) override;
    void doWork() override;
    // The queue's length as the last push or drain left it, read without
    // the queue's lock: the thread asks before every pass.
    bool hasWork() override { return m_waiting.load() != 0; }

    // Requests waiting in the queue plus those taken out and not finished:
    // what a new request would wait behind.
    // Read without the queue's lock, as the pick reads it.
    size_t load() const { return m_waiting.load() + m_inHand.load(); }
    // The same, read under the queue's lock: never 0 while a request is queued
    // or its transfer runs.
    size_t inFlight() const;
    // The manager this worker belongs to.
    const CYnHttpMgr& manager() const { return m_mgr; }

protected:
    void onData(std::shared_ptr<_YnHttpTask>& item) override { process(item); }
    void onClear(Container& removed) override;

private:
    // The queued request this worker performs has finished its transfer.
    void transferDone();
    // This worker's library object, made on first use (null when it could
    // not be made; the next request tries again). Under m_libraryLock.
    IHttpLibrary* library();

    // The texts a request is sent with, copied from the manager and taken
    // again only when one of them changed (used on this worker's thread and
    // by synchronous requests, both under m_libraryLock).
    struct SendTexts
    {
        unsigned textGeneration = ~0u;
        unsigned urlGeneration = ~0u;
        bool test = false;
        std::wstring cookie;
        std::wstring userAgent;
        bool urlsTest = false;              // the column apiUrls come from
        std::vector<std::wstring> apiUrls;  // by row; empty until first used
    };
    const SendTexts& sendTexts();
    const std::wstring& apiUrl(int index);

    std::atomic<size_t> m_waiting{0};  // the queue's length, written under its lock
    std::atomic<size_t> m_inHand{0};   // taken out of the queue, not finished yet

    CYnHttpMgr& m_mgr;
    CYnHttpResult* m_result;  // the manager's, not owned
    // A synchronous request runs on its caller's thread with this worker's
    // library object; the lock keeps the two uses apart.
    std::mutex m_libraryLock;
    IHttpLibrary* m_library = nullptr;
    // The reply object each transfer of this worker fills (under
    // m_libraryLock): kept, so that its buffers are not grown anew for every
    // request; replaced after a large reply, so that one big body does not
    // stay in the worker.
    IHttpLibrary::IHttpResponse* m_reply = nullptr;
    SendTexts m_texts;
    // The queue's other half: each pass swaps the two, so that taking the
    // queue out allocates nothing.
    Container m_taken;
};

class CYnHttpMgr : public mycpp::singleton<CYnHttpMgr>
{
public:
    CYnHttpMgr();
    ~CYnHttpMgr();

    // async true: queued, returns 0 at once. async false: performed on the
    // calling thread, returns 0 or 12. 1 when no worker could be picked (the
    // callback is then dropped). params may be null.
    int request(int apiIndex, const wchar_t* params, int tag, bool onUiThread, bool async,
                const YnHttpCallback& callback);

    // Stores the session token and rebuilds the cookie text ("__ynk__=" or,
    // with the test switch, "__ynkn__=" and the token). A token holding CR,
    // LF, ';' or white space could write its own header or cookie: it is
    // refused with a log line and false, and the stored texts stay.
    bool setCookie(const std::wstring& token);
    std::wstring getToken() const;
    std::wstring getCookie() const;
    std::wstring getUserAgent() const;
    // Changes whenever the cookie, the user agent or the test switch is set
    // (the workers copy the texts again only then).
    unsigned textGeneration() const { return m_textGeneration.load(std::memory_order_acquire); }
    // Written by the start-up before the first request.
    void setUserAgent(const std::wstring& userAgent);
    // "LiveClass/3.0 (Windows; <system>) DeroVovero/<version>".
    static std::wstring makeUserAgent(const std::wstring& systemVersion, const std::wstring& productVersion);

    std::wstring getApiUrl(int index) const;
    std::wstring getPageUrl(int index) const;
    // The base addresses behind both tables (deployment settings).
    CYnHttpUrls& urls() { return m_urls; }

    bool isTest() const;
    void setTest(bool test);

    // Empties every queue (dropped requests never call back) and stops every
    // worker. Not started again.
    void stopAll();

    // Waiting requests of each worker, in the list's current order.
    std::list<size_t> queueLengths() const;
    // Requests queued or in transfer on any worker. 0 means every request
    // made so far has reached its server (or failed); its callback may still
    // be on its way.
    size_t inFlight() const;

private:
    CYnHttpTask* pickTask();

    CYnHttpUrls m_urls;

    mutable std::mutex m_textLock;  // guards the three texts and the switch
    bool m_test = false;
    std::atomic<unsigned> m_textGeneration{0};  // raised under m_textLock
    std::wstring m_token;
    std::wstring m_cookie;
    std::wstring m_userAgent;

    mutable mycpp::myLock m_taskLock;  // guards the worker list's order
    std::unique_ptr<CYnHttpResult> m_result;
    std::list<std::unique_ptr<CYnHttpTask>> m_tasks;
};

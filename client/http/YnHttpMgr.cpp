#include "YnHttpMgr.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cwctype>
#include <thread>
#include <vector>

#include "YnCfg.h"
#include "YnHttpW.h"
#include "YnLog.h"
#include "YnLogCfg.h"
#include "YnSafeText.h"
#include "mycpp/myString.h"

namespace {

const char* const kSource = "http\\YnHttpMgr";
// The library's status of a reply over its size cap (CURLE_FILESIZE_EXCEEDED)
// and that cap (the library's default).
const int kReplyTooLarge = 63;
const long long kMaxReplyBytes = 32LL * 1024 * 1024;

// A reply larger than this does not stay in its worker's reply object.
const size_t kKeptReplyBytes = 256 * 1024;

// Lends the worker's reply object to one transfer; a reply over the kept
// size is released when the transfer is done, whatever way it ends (the
// next transfer makes a fresh one).
class ReplyGuard
{
public:
    ReplyGuard(IHttpLibrary* library, IHttpLibrary::IHttpResponse*& reply)
        : m_library(library), m_reply(reply)
    {
        if (!m_reply) m_reply = library->createResponse();
    }
    ~ReplyGuard()
    {
        if (m_reply && m_reply->bodySize() + m_reply->headerSize() > kKeptReplyBytes)
            m_library->releaseResponse(&m_reply);
    }
    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;
    IHttpLibrary::IHttpResponse* get() const { return m_reply; }

private:
    IHttpLibrary* m_library;
    IHttpLibrary::IHttpResponse*& m_reply;
};

// The worker whose queued request this thread is performing (a synchronous
// request runs on its caller's thread and is not counted).
thread_local const CYnHttpTask* t_draining = nullptr;
// The worker whose thread this is (none for other threads).
thread_local CYnHttpTask* t_worker = nullptr;

// The log lines of the request path are written by the functions below,
// never inline: a log line is built in a buffer of 2 KiB on the stack, and
// a function that writes one reserves it on every call. With a line in each
// of them, the drain, the request, the dispatch of its reply and the next
// request each ran 2 KiB deeper, and every request touched that much more
// memory.
__attribute__((noinline, cold)) void logError(const char* text, int number = -1)
{
    if (number >= 0)
        YNLOG_ERROR(kSource) << text << number;
    else
        YNLOG_ERROR(kSource) << text;
}

// The failure line of a request and its exchange dump.
__attribute__((noinline)) void reportExchange(const std::wstring& url, const std::wstring* params, bool ok,
                                              int status, bool dump, const std::string& header,
                                              const std::string& body)
{
    const std::wstring requestText = url + L"?" + (params ? *params : std::wstring(L"null"));
    if (!ok) {
        YNLOG_ERROR(kSource) << ynRedactSecrets(requestText) << L"   CurlStatus: " << status;
        if (status == kReplyTooLarge)
            YNLOG_ERROR(kSource) << L"reply body over " << static_cast<long long>(kMaxReplyBytes)
                                 << L" bytes refused: " << ynRedactSecrets(url);
    }
    if (dump)
        CYnLogCfg::instance().writeData(requestText, mycpp::myString::UTF8ToAnsi(header),
                                        mycpp::myString::UTF8ToAnsi(body));
}

bool isSafeToken(const std::wstring& token)
{
    for (wchar_t c : token) {
        if (c == L';' || c == L'\r' || c == L'\n' || std::iswspace(static_cast<wint_t>(c)) || c < 0x20 ||
            c == 0x7F)
            return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CYnHttpTask

CYnHttpTask::CYnHttpTask(CYnHttpMgr& mgr, CYnHttpResult* result) : m_mgr(mgr), m_result(result)
{
    // The library object is made by the first request, on the worker's own
    // thread as a rule (see library()).
    setThreadName("CYnHttpTask");
    start();
}

CYnHttpTask::~CYnHttpTask()
{
    // The thread calls into this object until it is stopped.
    stop();
    std::lock_guard<std::mutex> guard(m_libraryLock);
    if (m_library && m_reply) m_library->releaseResponse(&m_reply);
    if (m_library) DestoryHttpLibrary(&m_library);
}

void CYnHttpTask::push(const std::shared_ptr<_YnHttpTask>& item, bool front)
{
    {
        // The queue's lock once, not again inside the base class's push.
        mycpp::myAutoLock guard(this->m_lock);
        if (front)
            this->m_container.push_front(item);
        else
            this->m_container.push_back(item);
        m_waiting = this->m_container.size();
    }
    // Outside the queue's lock, which the woken worker takes first.
    wake();
}

void CYnHttpTask::push(const std::vector<std::shared_ptr<_YnHttpTask>>& items, bool front)
{
    {
        mycpp::myAutoLock guard(this->m_lock);
        mycpp::myDeque<std::shared_ptr<_YnHttpTask>>::push(items, front);
        m_waiting = this->m_container.size();
    }
    wake();
}

void CYnHttpTask::onClear(Container& removed)
{
    (void)removed;
    m_waiting = 0;
}

void CYnHttpTask::doWork()
{
    t_worker = this;
    Container& taken = m_taken;
    {
        mycpp::myAutoLock guard(this->m_lock);
        std::swap(taken, this->m_container);
        m_inHand = taken.size();
        m_waiting = 0;
    }
    // Emptied whatever happens below, so the next pass starts from nothing.
    struct Clear
    {
        Container& items;
        ~Clear() { items.clear(); }
    } clear{taken};
    for (std::shared_ptr<_YnHttpTask>& item : taken) {
        // One failing request must not cost the rest of the batch.
        t_draining = this;
        try {
            process(item);
        } catch (const std::exception& e) {
            logError((std::string("Interrupt exception was thrown. ") + e.what()).c_str());
        } catch (...) {
            logError("Interrupt exception was thrown.");
        }
        transferDone();
    }
}

size_t CYnHttpTask::inFlight() const
{
    mycpp::myAutoLock guard(this->m_lock);
    return this->m_container.size() + m_inHand.load();
}

void CYnHttpTask::transferDone()
{
    // Once its transfer is over a request no longer holds the worker up: a
    // request its callback makes may land on this very worker.
    if (t_draining != this) return;
    t_draining = nullptr;
    --m_inHand;
}

IHttpLibrary* CYnHttpTask::library()
{
    // Made on the thread that first sends, which for a worker is its own:
    // libcurl's handle and what it keeps between transfers then come from
    // that thread's heap. Made by the thread that builds the manager, every
    // worker's handle came from that one heap, side by side with the other
    // workers', and with the workers busy side by side a request cost about
    // a tenth more CPU (bench_http, one request in flight per worker).
    if (!m_library) {
        m_library = CreateHttpLibrary();
        if (!m_library) logError("CreateHttpLibrary failed: this request fails");
    }
    return m_library;
}

const CYnHttpTask::SendTexts& CYnHttpTask::sendTexts()
{
    // The generation is read before the texts: a change in between is seen
    // again on the next request.
    const unsigned generation = m_mgr.textGeneration();
    if (generation != m_texts.textGeneration) {
        m_texts.cookie = m_mgr.getCookie();
        m_texts.userAgent = m_mgr.getUserAgent();
        m_texts.test = m_mgr.isTest();
        m_texts.textGeneration = generation;
    }
    return m_texts;
}

const std::wstring& CYnHttpTask::apiUrl(int index)
{
    const SendTexts& texts = sendTexts();
    const unsigned generation = m_mgr.urls().generation();
    if (generation != m_texts.urlGeneration || texts.test != m_texts.urlsTest) {
        m_texts.apiUrls.assign(eHttpApiCount, std::wstring());
        m_texts.urlGeneration = generation;
        m_texts.urlsTest = texts.test;
    }
    static const std::wstring none;
    if (index < 0 || index >= eHttpApiCount) return none;
    std::wstring& url = m_texts.apiUrls[static_cast<size_t>(index)];
    if (url.empty()) url = m_mgr.urls().apiUrl(index, texts.test);
    return url;
}

void CYnHttpTask::process(const std::shared_ptr<_YnHttpTask>& item)
{
    if (!item) return;
    // The request is performed once: its callback moves on to the result.
    execute(item->apiIndex, item->params, item->tag, item->onUiThread, std::move(item->callback));
}

int CYnHttpTask::execute(int apiIndex, const std::wstring& params, int tag, bool onUiThread,
                         YnHttpCallback callback)
{
    const YnHttpApiRow* row = ynHttpApiRow(apiIndex);
    if (!row) {
        logError("逻辑出错: no API row ", apiIndex);
        return 1;
    }

    // Held for the transfer only: the result's callback may make a
    // synchronous request on this very worker.
    std::unique_lock<std::mutex> libraryGuard(m_libraryLock);
    const wchar_t* query = params.c_str();
    // The worker's own address of the row, not a copy of it (only a path
    // continuation makes a new one); it may change once the lock is given
    // back, so a failure line takes a copy before.
    std::wstring pathUrl;
    if (apiIndex == eHttpApiMember) {
        // This row's parameter text is a path continuation ("/%d/sales").
        pathUrl = apiUrl(row->index) + params;
        query = nullptr;
    }
    const std::wstring& url = apiIndex == eHttpApiMember ? pathUrl : apiUrl(row->index);
    std::wstring loggedUrl;

    bool ok = false;
    bool dump = false;
    int status = 0;
    int httpCode = 0;
    std::string header;
    std::string body;
    {
        if (library()) {
            const SendTexts& texts = sendTexts();
            if (row->cookie) m_library->setCookie(texts.cookie.c_str());
            if (row->userAgent) m_library->setUserAgent(texts.userAgent.c_str());
            m_library->setFlagA(row->flagA != 0);
            m_library->setFlagB(row->flagB != 0);
            if (row->numberA > 0) m_library->setNumberA(row->numberA);
            if (row->numberB > 0) m_library->setNumberB(row->numberB);

            ReplyGuard reply(m_library, m_reply);
            switch (row->method) {
                case eHttpGet:
                    ok = m_library->get(url.c_str(), query, reply.get());
                    break;
                case eHttpPost:
                    ok = m_library->post(url.c_str(), query, reply.get());
                    break;
                case eHttpUpload:
                    m_library->addFile(params.c_str(), L"file");
                    ok = m_library->upload(url.c_str(), reply.get());
                    break;
                default:
                    ok = false;
                    break;
            }
            status = reply.get()->status();
            httpCode = reply.get()->httpCode();
            // The head is read by the session row (its cookie) and the
            // exchange dump only: no copy of it for every other reply.
            dump = CYnLogCfg::instance().isLogTest();
            if (apiIndex == eHttpApiSession || dump)
                header.assign(reply.get()->headerData(), reply.get()->headerSize());
            body.assign(reply.get()->bodyData(), reply.get()->bodySize());
        } else {
            status = -1;
            dump = CYnLogCfg::instance().isLogTest();
        }
        if (!ok || dump) loggedUrl = url;
    }
    libraryGuard.unlock();

    transferDone();

    // The request text and the converted reply are made only for a failure
    // line or an open exchange dump, not for every request.
    if (!ok || dump) reportExchange(loggedUrl, query ? &params : nullptr, ok, status, dump, header, body);

    if (!row->deliver) return 0;
    // The service answers a refusal with its own message in the body: the
    // row's reader reads it like any reply, but the result is a failure.
    const bool errorReply = !ok && httpCode >= 400 && status == httpCode && !body.empty();
    if (!ok && !errorReply) {
        m_result->postResult(apiIndex, 12, nullptr, tag, onUiThread, std::move(callback));
        return 12;
    }
    m_result->dispatch(header, body, apiIndex, tag, onUiThread, std::move(callback), ok ? 0 : httpCode);
    return ok ? 0 : 12;
}

// ---------------------------------------------------------------------------
// CYnHttpMgr

CYnHttpMgr::CYnHttpMgr()
{
    m_urls.loadDeployment();
    {
        mycpp::myAutoLock guard(m_taskLock);
        m_result = std::make_unique<CYnHttpResult>();
        unsigned count = std::thread::hardware_concurrency();
        if (count == 0) count = 1;
        for (unsigned i = 0; i < count; ++i)
            m_tasks.push_back(std::make_unique<CYnHttpTask>(*this, m_result.get()));
    }
    // A transfer hands pictures to Qt's decoders, which go with the
    // program's static objects: the transfers stop as the application
    // object goes, whichever way the program ends.
    qAddPostRoutine([] { CYnHttpMgr::instance().stopAll(); });
    const bool test = CYnCfg::instance().isTest();
    std::lock_guard<std::mutex> guard(m_textLock);
    m_test = test;
    m_textGeneration.fetch_add(1, std::memory_order_release);
}

CYnHttpMgr::~CYnHttpMgr()
{
    {
        mycpp::myAutoLock guard(m_taskLock);
        for (auto& task : m_tasks) task->stop();
        m_tasks.clear();
        m_result.reset();
    }
    std::lock_guard<std::mutex> guard(m_textLock);
    m_token.clear();
    m_cookie.clear();
    m_userAgent.clear();
}

CYnHttpTask* CYnHttpMgr::pickTask()
{
    // A request made on a worker's own thread while that worker has nothing
    // else to do stays there: no other can have less (the rule below), and
    // the list need not be taken nor reordered for it.
    CYnHttpTask* own = t_worker;
    if (own && &own->manager() == this && own->load() == 0 && own->isRunning()) return own;

    mycpp::myAutoLock guard(m_taskLock);
    if (m_tasks.empty()) return nullptr;
    // The lengths are taken once: they change under the sort otherwise. The
    // sort is stable and the list keeps its order between picks. A worker's
    // length counts the requests it has taken out and not finished: a worker
    // wakes for a request at once and empties its queue, so by its waiting
    // requests alone a busy worker would look idle and get every request
    // while the others stay idle.
    // A request made on a worker's own thread (from a result callback) stays
    // with that worker when no other has less to do: handing it to an equal
    // one would only cost a wake-up and a thread switch.
    std::vector<std::pair<size_t, std::list<std::unique_ptr<CYnHttpTask>>::iterator>> order;
    order.reserve(m_tasks.size());
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
        order.emplace_back((*it)->load() * 2 + (it->get() == t_worker ? 0 : 1), it);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : order) m_tasks.splice(m_tasks.end(), m_tasks, entry.second);
    return m_tasks.front().get();
}

std::list<size_t> CYnHttpMgr::queueLengths() const
{
    mycpp::myAutoLock guard(m_taskLock);
    std::list<size_t> lengths;
    for (const auto& task : m_tasks) lengths.push_back(task->size());
    return lengths;
}

size_t CYnHttpMgr::inFlight() const
{
    mycpp::myAutoLock guard(m_taskLock);
    size_t n = 0;
    for (const auto& task : m_tasks) n += task->inFlight();
    return n;
}

int CYnHttpMgr::request(int apiIndex, const wchar_t* params, int tag, bool onUiThread, bool async,
                        const YnHttpCallback& callback)
{
    CYnHttpTask* task = pickTask();
    if (!task) {
        logError("逻辑出错");
        return 1;
    }
    if (!async) return task->execute(apiIndex, params ? params : L"", tag, onUiThread, callback);

    // Built in one step: the parameter text is made in place rather than
    // assigned into an empty one, which runs a second string routine.
    auto item = std::make_shared<_YnHttpTask>(
        _YnHttpTask{apiIndex, params ? params : L"", tag, onUiThread, callback});
    task->push(item);
    return 0;
}

bool CYnHttpMgr::setCookie(const std::wstring& token)
{
    if (!isSafeToken(token)) {
        YNLOG_ERROR(kSource) << "session token refused: it holds a line break, ';' or white space";
        return false;
    }
    std::lock_guard<std::mutex> guard(m_textLock);
    m_token = token;
    m_cookie = (m_test ? L"__ynkn__=" : L"__ynk__=") + token;
    m_textGeneration.fetch_add(1, std::memory_order_release);
    return true;
}

std::wstring CYnHttpMgr::getToken() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_token;
}

std::wstring CYnHttpMgr::getCookie() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_cookie;
}

std::wstring CYnHttpMgr::getUserAgent() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_userAgent;
}

void CYnHttpMgr::setUserAgent(const std::wstring& userAgent)
{
    std::lock_guard<std::mutex> guard(m_textLock);
    m_userAgent = userAgent;
    m_textGeneration.fetch_add(1, std::memory_order_release);
}

std::wstring CYnHttpMgr::makeUserAgent(const std::wstring& systemVersion, const std::wstring& productVersion)
{
    return L"LiveClass/3.0 (Windows; " + systemVersion + L") DeroVovero/" + productVersion;
}

bool CYnHttpMgr::isTest() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_test;
}

void CYnHttpMgr::setTest(bool test)
{
    std::lock_guard<std::mutex> guard(m_textLock);
    m_test = test;
    m_textGeneration.fetch_add(1, std::memory_order_release);
}

std::wstring CYnHttpMgr::getApiUrl(int index) const
{
    return m_urls.apiUrl(index, isTest());
}

std::wstring CYnHttpMgr::getPageUrl(int index) const
{
    return m_urls.pageUrl(index, isTest());
}

void CYnHttpMgr::stopAll()
{
    mycpp::myAutoLock guard(m_taskLock);
    for (auto& task : m_tasks) task->stop();
}

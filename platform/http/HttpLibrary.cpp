// The YnHttpW transport over libcurl. One easy handle per library object is
// kept between transfers, so a worker reuses its open connections.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "YnHttpW.h"

namespace {

constexpr long kDefaultConnectSeconds = 10;
constexpr long kDefaultTransferSeconds = 30;
constexpr long kDefaultUploadSeconds = 120;  // a picture over a slow uplink
constexpr long long kDefaultDownloadBytes = 20LL * 1024 * 1024;
constexpr int kDefaultDownloadSeconds = 60;
// API replies are JSON texts of a few kilobytes; this bounds what a broken or
// hostile server can make a worker hold in memory.
constexpr long long kDefaultReplyBytes = 32LL * 1024 * 1024;
constexpr long kMaxRedirects = 5;

// Appends the UTF-8 form of a wide text; a unit that is no character gives
// U+FFFD.
void appendUtf8(std::string& out, const wchar_t* text)
{
    if (!text) return;
    const wchar_t* const end = text + std::wcslen(text);
    // Every request converts its address and query: one allocation each,
    // not one per growth step.
    out.reserve(out.size() + static_cast<std::size_t>(end - text));
    while (text < end) {
        // Addresses and queries are ASCII but for an odd value: a run of
        // ASCII goes in at once instead of one checked append per unit.
        const wchar_t* run = text;
        while (run < end && static_cast<unsigned long>(*run) < 0x80) ++run;
        if (run != text) {
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(run - text));
            for (char* to = &out[at]; text < run; ++text) *to++ = static_cast<char>(*text);
            if (text == end) break;
        }
        auto c = static_cast<unsigned long>(*text++);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::string toUtf8(const wchar_t* text)
{
    std::string out;
    appendUtf8(out, text);
    return out;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// A text given for every request (the cookie, the user agent), converted
// and checked once while it stays the same.
struct ConvertedText
{
    std::wstring wide;
    std::string utf8;
    bool lineBreak = false;
    bool set = false;

    const std::string& from(const wchar_t* text)
    {
        if (!text) text = L"";
        if (!set || wide != text) {
            wide = text;
            utf8 = toUtf8(text);
            lineBreak = hasLineBreak(utf8);
            set = true;
        }
        return utf8;
    }
};

// The requesters encode the values they put into a query; what is left here
// is only keeping the request line intact: blanks, control characters and
// non-ASCII bytes from `from` on are percent-encoded in place, everything
// else goes as given (a text with nothing to encode is left as it is).
void protectFrom(std::string& url, std::size_t from)
{
    const auto needsEncoding = [](unsigned char c) { return c <= 0x20 || c >= 0x7F; };
    std::size_t first = from;
    while (first < url.size() && !needsEncoding(static_cast<unsigned char>(url[first]))) ++first;
    if (first >= url.size()) return;
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size() + 16);
    out.append(url, 0, first);
    for (std::size_t i = first; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (needsEncoding(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    url.swap(out);
}

// The address of each transfer. A worker sends to the few addresses of its
// rows over and over: the converted and protected form of the last base
// address is kept while the same one comes again, and the address with its
// query is written into memory kept from one transfer to the next, so a
// request converts and checks only its query.
class UrlBuilder
{
public:
    const std::string& build(const wchar_t* address, const wchar_t* query)
    {
        if (!address) address = L"";
        if (!m_set || m_wide != address) {
            m_wide = address;
            m_base.clear();
            appendUtf8(m_base, address);
            protectFrom(m_base, 0);
            // Some API rows carry a fixed query of their own already.
            m_hasQuery = m_base.find('?') != std::string::npos;
            m_set = true;
        }
        m_url.assign(m_base);
        if (query && *query) {
            m_url += m_hasQuery ? '&' : '?';
            const std::size_t from = m_url.size();
            appendUtf8(m_url, query);
            protectFrom(m_url, from);
        }
        return m_url;
    }

private:
    std::wstring m_wide;
    std::string m_base;  // converted and protected
    bool m_hasQuery = false;
    bool m_set = false;
    std::string m_url;
};

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class CHttpResponse final : public IHttpLibrary::IHttpResponse
{
public:
    size_t headerSize() const override { return m_header.size(); }
    const char* headerData() const override { return m_header.data(); }
    size_t bodySize() const override { return m_body.size(); }
    const char* bodyData() const override { return m_body.data(); }
    int status() const override { return m_status; }
    int httpCode() const override { return m_httpCode; }

    void reset()
    {
        m_header.clear();
        m_body.clear();
        m_status = 0;
        m_httpCode = 0;
    }

    std::string m_header;
    std::string m_body;
    int m_status = 0;
    int m_httpCode = 0;
};

// Where a transfer puts its body: memory for API replies, a file for
// downloads (with the size cap counted as bytes arrive).
struct Sink
{
    std::string* memory = nullptr;
    FILE* file = nullptr;
    long long written = 0;
    long long maxBytes = -1;
    bool overflow = false;
    bool writeError = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->maxBytes >= 0 && sink->written + static_cast<long long>(n) > sink->maxBytes) {
        sink->overflow = true;
        return 0;  // makes libcurl end the transfer with a write error
    }
    sink->written += static_cast<long long>(n);
    if (sink->memory) {
        sink->memory->append(data, n);
        return n;
    }
    if (sink->file && std::fwrite(data, 1, n, sink->file) != n) {
        sink->writeError = true;
        return 0;
    }
    return n;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user)
{
    auto* header = static_cast<std::string*>(user);
    const size_t n = size * count;
    // After a redirect only the final response's header block is kept.
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) header->clear();
    header->append(data, n);
    return n;
}

class CHttpLibrary : public IHttpLibrary
{
public:
    explicit CHttpLibrary(CURL* curl) : m_curl(curl)
    {
        setFixedOptions();
        // Without this libcurl waits for "100 Continue" before larger bodies,
        // which only costs a round trip.
        m_noExpect = curl_slist_append(nullptr, "Expect:");
    }
    ~CHttpLibrary() override
    {
        if (m_curl) curl_easy_cleanup(m_curl);
        curl_slist_free_all(m_noExpect);
    }

    IHttpResponse* createResponse() override { return new CHttpResponse; }

    void releaseResponse(IHttpResponse** response) override
    {
        if (!response) return;
        delete *response;
        *response = nullptr;
    }

    bool get(const wchar_t* url, const wchar_t* params, IHttpResponse* response) override
    {
        return perform(Method::Get, m_url.build(url, params), std::string(), response);
    }

    bool post(const wchar_t* url, const wchar_t* params, IHttpResponse* response) override
    {
        return perform(Method::Post, m_url.build(url, nullptr), toUtf8(params), response);
    }

    bool upload(const wchar_t* url, IHttpResponse* response) override
    {
        return perform(Method::Upload, m_url.build(url, nullptr), std::string(), response);
    }

    bool download(const wchar_t* url, const wchar_t*, const wchar_t* path) override;

    void setUserAgent(const wchar_t* userAgent) override
    {
        m_next.userAgent = &m_userAgentText.from(userAgent);
    }

    void setCookie(const wchar_t* cookie) override
    {
        const std::string& text = m_cookieText.from(cookie);
        // A line break would let the value write further header lines.
        m_next.cookie = m_cookieText.lineBreak ? nullptr : &text;
    }

    void setNumberA(int value) override { m_next.numberA = value; }
    void setNumberB(int value) override { m_next.numberB = value; }
    void setFlagA(bool value) override { m_next.flagA = value; }
    void setFlagB(bool value) override { m_next.flagB = value; }

    void addFile(const wchar_t* path, const wchar_t* field) override
    {
        m_next.files.emplace_back(toUtf8(path), toUtf8(field));
    }

    void setReplyLimit(long long maxBytes) override
    {
        m_replyBytes = maxBytes > 0 ? maxBytes : kDefaultReplyBytes;
    }

    void setDownloadLimits(long long maxBytes, int maxSeconds) override
    {
        m_downloadBytes = maxBytes > 0 ? maxBytes : kDefaultDownloadBytes;
        m_downloadSeconds = maxSeconds > 0 ? maxSeconds : kDefaultDownloadSeconds;
    }

private:
    enum class Method { Get, Post, Upload };

    struct Options
    {
        // The texts set for this transfer (null: none), held by the
        // library's conversions until they change.
        const std::string* userAgent = nullptr;
        const std::string* cookie = nullptr;
        int numberA = 0;
        int numberB = 0;
        bool flagA = false;
        bool flagB = false;
        std::vector<std::pair<std::string, std::string>> files;  // path, field
    };

    // Settings and limits shared by every kind of transfer. The handle keeps
    // the fixed ones (set once in the constructor) and its connections between
    // transfers; every setting that one transfer may change is given again
    // here (the size cap by the caller, which knows it), so nothing of an
    // earlier transfer carries over.
    void prepare(const Options& opt, const std::string& url, long defaultSeconds = kDefaultTransferSeconds)
    {
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);  // no body of an earlier POST or upload
        curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, opt.flagA ? 1L : 0L);
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT,
                         opt.numberA > 0 ? static_cast<long>(opt.numberA) : kDefaultConnectSeconds);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT,
                         opt.numberB > 0 ? static_cast<long>(opt.numberB) : defaultSeconds);
        const auto textOf = [](const std::string* text) {
            return text && !text->empty() ? text->c_str() : nullptr;
        };
        curl_easy_setopt(m_curl, CURLOPT_USERAGENT, textOf(opt.userAgent));
        curl_easy_setopt(m_curl, CURLOPT_COOKIE, textOf(opt.cookie));
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
    }

    void setFixedOptions()
    {
        if (!m_curl) return;
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, writeHeader);
    }

    // url: already protected (UrlBuilder).
    bool perform(Method method, const std::string& url, const std::string& body, IHttpResponse* response)
    {
        // The settings belong to this one transfer, whatever its outcome.
        Options opt = std::move(m_next);
        m_next = Options();

        // Only a reply this library made can take the transfer (a type check
        // that compares type records instead of calling the runtime's cast).
        if (!response || typeid(*response) != typeid(CHttpResponse)) return false;
        auto* reply = static_cast<CHttpResponse*>(response);
        reply->reset();
        if (!m_curl) {
            reply->m_status = CURLE_FAILED_INIT;
            return false;
        }

        prepare(opt, url, method == Method::Upload ? kDefaultUploadSeconds : kDefaultTransferSeconds);

        Sink sink;
        sink.memory = &reply->m_body;
        sink.maxBytes = m_replyBytes;
        curl_easy_setopt(m_curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_replyBytes));
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &reply->m_header);
        if (method != Method::Get) curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_noExpect);

        curl_mime* mime = nullptr;
        if (method == Method::Post) {
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(m_curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
        } else if (method == Method::Upload) {
            mime = curl_mime_init(m_curl);
            for (const auto& file : opt.files) {
                // A file that cannot be read fails the upload before anything is sent.
                FILE* probe = std::fopen(file.first.c_str(), "rb");
                if (!probe) {
                    curl_mime_free(mime);
                    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
                    reply->m_status = CURLE_READ_ERROR;
                    return false;
                }
                std::fclose(probe);
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, file.second.c_str());
                curl_mime_filedata(part, file.first.c_str());
            }
            curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, mime);
        }

        const CURLcode rc = curl_easy_perform(m_curl);
        long http = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &http);
        reply->m_httpCode = static_cast<int>(http);

        // Detach what lives on this stack frame before it goes.
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, nullptr);
        if (mime) {
            curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, nullptr);
            curl_mime_free(mime);
        }

        if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
            reply->m_body.clear();
            reply->m_body.shrink_to_fit();
            reply->m_status = CURLE_FILESIZE_EXCEEDED;
            return false;
        }
        if (opt.flagB) reply->m_body.insert(0, reply->m_header);

        if (rc != CURLE_OK) {
            reply->m_status = static_cast<int>(rc);
            return false;
        }
        if (http >= 400) {
            reply->m_status = static_cast<int>(http);
            return false;
        }
        reply->m_status = 0;
        return true;
    }

    CURL* m_curl;
    curl_slist* m_noExpect = nullptr;
    Options m_next;
    ConvertedText m_userAgentText;
    ConvertedText m_cookieText;
    UrlBuilder m_url;
    long long m_replyBytes = kDefaultReplyBytes;
    long long m_downloadBytes = kDefaultDownloadBytes;
    int m_downloadSeconds = kDefaultDownloadSeconds;
};

bool CHttpLibrary::download(const wchar_t* url, const wchar_t*, const wchar_t* path)
{
    Options opt = std::move(m_next);
    m_next = Options();
    if (!m_curl || !url || !path) return false;

    const std::string filePath = toUtf8(path);
    // Pictures of the user's conversations: the user's alone.
    const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        return false;
    }

    std::string target = toUtf8(url);
    protectFrom(target, 0);
    opt.numberB = m_downloadSeconds;
    opt.flagA = true;  // picture hosts commonly redirect to their storage
    prepare(opt, target);

    Sink sink;
    sink.file = file;
    sink.maxBytes = m_downloadBytes;
    std::string header;
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &header);
    curl_easy_setopt(m_curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_downloadBytes));

    const CURLcode rc = curl_easy_perform(m_curl);
    long http = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &http);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, nullptr);

    const bool closed = std::fclose(file) == 0;
    const bool ok = rc == CURLE_OK && http < 400 && !sink.overflow && !sink.writeError && closed;
    if (!ok) std::remove(filePath.c_str());
    return ok;
}

}  // namespace

extern "C" {

IHttpLibrary* CreateHttpLibrary()
{
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) return nullptr;
    return new CHttpLibrary(curl);
}

void DestoryHttpLibrary(IHttpLibrary** library)
{
    if (!library) return;
    delete *library;
    *library = nullptr;
}
}

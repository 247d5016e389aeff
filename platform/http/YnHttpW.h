#pragma once
// YnHttpW: the HTTP transport every API request and picture download goes
// through. One library object serves one thread at a time; each worker of the
// client owns its own object.
//
// Settings given to an object (user agent, cookie, the two switches, the two
// numbers and the file parts) apply to the next transfer of that object only
// and are cleared by it, so a row that does not ask for a cookie never sends
// the one an earlier row set.
//
//   switch A   follow redirects (http and https only, at most 5)
//   switch B   the reply's header lines, a blank line and then the body are
//              handed back as the body (the session reply is read that way)
//   number A   connection time-out in seconds (default 10)
//   number B   time-out of the whole transfer in seconds (default 30, 120
//              for an upload)
//
// TLS certificate and host name checks are always on; only http and https
// URLs are fetched.
#include <cstddef>

#if defined(YNHTTPW_BUILD)
#define YNHTTPW_API __attribute__((visibility("default")))
#else
#define YNHTTPW_API
#endif

class IHttpLibrary
{
public:
    class IHttpResponse
    {
    public:
        virtual ~IHttpResponse() = default;
        // Raw reply header lines (UTF-8), ending with the blank line.
        virtual size_t headerSize() const = 0;
        virtual const char* headerData() const = 0;
        // Body bytes as received.
        virtual size_t bodySize() const = 0;
        virtual const char* bodyData() const = 0;
        // Transfer status: 0 on success, the libcurl code when the transfer
        // itself failed (63, CURLE_FILESIZE_EXCEEDED, for a reply body over
        // the reply limit, whose body is then dropped), or the HTTP status
        // (400 and above) when the server refused the request.
        virtual int status() const = 0;
        // HTTP status of the last response, 0 when none arrived.
        virtual int httpCode() const = 0;
    };

    virtual ~IHttpLibrary() = default;

    virtual IHttpResponse* createResponse() = 0;
    // Frees the reply and clears the caller's pointer.
    virtual void releaseResponse(IHttpResponse** response) = 0;

    // GET url?params (params may be null or empty). True when the transfer
    // succeeded with an HTTP status below 400; the reply holds the header
    // text and the body in either case.
    virtual bool get(const wchar_t* url, const wchar_t* params, IHttpResponse* response) = 0;
    // POST of params as a form body (application/x-www-form-urlencoded).
    virtual bool post(const wchar_t* url, const wchar_t* params, IHttpResponse* response) = 0;
    // Multipart POST of the file parts added with addFile.
    virtual bool upload(const wchar_t* url, IHttpResponse* response) = 0;
    // Fetches url into the file at path. The extra text is not used. A failed
    // or refused download leaves no file behind. The size and time limits of
    // setDownloadLimits apply.
    virtual bool download(const wchar_t* url, const wchar_t* extra, const wchar_t* path) = 0;

    virtual void setUserAgent(const wchar_t* userAgent) = 0;
    // A cookie text holding CR or LF is refused (nothing is sent).
    virtual void setCookie(const wchar_t* cookie) = 0;
    virtual void setNumberA(int value) = 0;
    virtual void setNumberB(int value) = 0;
    virtual void setFlagA(bool value) = 0;
    virtual void setFlagB(bool value) = 0;
    virtual void addFile(const wchar_t* path, const wchar_t* field) = 0;

    // Caps of download(): largest body in bytes and longest transfer in
    // seconds (defaults 20 MiB and 60 s). Kept until changed. The file is
    // created 0600.
    virtual void setDownloadLimits(long long maxBytes, int maxSeconds) = 0;
    // Largest reply body of get, post and upload, in bytes (default 32 MiB).
    // Kept until changed.
    virtual void setReplyLimit(long long maxBytes) = 0;
};

extern "C" {
// A new library object, or null when the transport cannot be set up.
YNHTTPW_API IHttpLibrary* CreateHttpLibrary();
// Frees the object and clears the caller's pointer.
YNHTTPW_API void DestoryHttpLibrary(IHttpLibrary** library);
}

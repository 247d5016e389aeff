#pragma once
// Base addresses of the class service: scheme, host and port (and, for the
// production message server, its path) of every kind of endpoint, in a
// production and a test column. They are deployment settings, read from the
// file "service.ini" beside the program:
//
//   [production]
//   api=http://api.liveclass.example
//   web=http://www.liveclass.example
//   upload=https://www.liveclass.example
//   stat=http://stat.liveclass.example
//   im_api=http://im.liveclass.example
//   im_server=http://im.liveclass.example:8081
//   im_port80=http://im.liveclass.example:80
//   livechat=http://chat.liveclass.example:8080
//   message=http://msg.liveclass.example:8000/message
//   [test]
//   (the same keys; the test live-chat and message servers are on the web
//   site's test host, the test IM API on port 8081)
//
// A key that is missing keeps its default (the values above and their test
// counterparts, see YnHttpUrls.cpp); a value that is not an http or https
// address is ignored with a log line. When the environment variable
// LC_SERVICE_PORT holds a port, every base address of the test column
// becomes http://127.0.0.1:<port>, the loopback stand-in of the service that
// scripts/run.sh starts.
#include <atomic>
#include <mutex>
#include <string>

#include "YnHttpTable.h"

class CYnHttpUrls
{
public:
    CYnHttpUrls();

    // service.ini beside the program, then LC_SERVICE_PORT.
    void loadDeployment();
    // Reads the two sections of an INI file over the current values; false
    // when the file cannot be read.
    bool load(const std::wstring& path);
    // Every test-column base address on http://127.0.0.1:<port>.
    void setLoopbackPort(int port);

    std::wstring base(YnHttpEndpoint endpoint, bool test) const;
    // An http(s) address on one of the service's own endpoints (scheme,
    // host and port of any endpoint, either column): what the program
    // fetches without asking.
    bool isServiceAddress(const std::wstring& url) const;
    // False (and nothing changed) when the value is no http or https address.
    bool setBase(YnHttpEndpoint endpoint, bool test, const std::wstring& value);

    // Base address of the row's endpoint followed by its path; empty for an
    // index outside the table.
    std::wstring apiUrl(int index, bool test) const;
    std::wstring pageUrl(int index, bool test) const;
    // Changes whenever a base address changes (so that a copy of an address
    // can tell it is still current).
    unsigned generation() const { return m_generation.load(std::memory_order_acquire); }

    static std::wstring settingsPath();
    // The key of an endpoint in service.ini.
    static const char* keyOf(YnHttpEndpoint endpoint);

private:
    mutable std::mutex m_lock;
    std::wstring m_base[2][eEndpointCount];  // [test][endpoint]
    std::atomic<unsigned> m_generation{0};   // raised under m_lock
};

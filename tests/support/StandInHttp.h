#pragma once
// The client's HTTP manager pointed at a stand-in service.
//
// Header only; include it from a test that links the client's http library.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "SanitizerSlowdown.h"
#include "ServiceProcess.h"
#include "YnHttpMgr.h"

namespace lctest {

// Points the HTTP manager at `service`: its loopback port, and its test mode
// on.
inline void useStandIn(const ServiceProcess& service)
{
    CYnHttpMgr::instance().urls().setLoopbackPort(service.port());
    CYnHttpMgr::instance().setTest(true);
}

// Waits until the HTTP manager has no request queued or in transfer: every
// request made so far has then reached the service's request log (or
// failed). A case that empties the log and then counts what it finds waits
// here first, or a request an earlier step made and a busy machine sent late
// lands in the emptied log as if this case had made it. The UI thread's
// events do not run meanwhile (no result is handed out early).
inline bool waitHttpIdle(int boundMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (CYnHttpMgr::instance().inFlight() != 0) {
        if (clock.elapsed() > scaledMs(boundMs)) {
            ADD_FAILURE() << CYnHttpMgr::instance().inFlight() << " HTTP requests still in flight after "
                          << scaledMs(boundMs) << " ms";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace lctest

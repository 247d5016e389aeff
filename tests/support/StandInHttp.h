#pragma once
// The client's HTTP manager pointed at a stand-in service.
//
// Header only; include it from a test that links the client's http library.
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

}  // namespace lctest

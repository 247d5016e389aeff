// A client released after the application object is gone (a service
// singleton torn down at exit) still ends its network thread promptly:
// Qt delivers no events to that thread any more, so the wake-up must not
// depend on one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <future>
#include <memory>

#include "ServiceProcess.h"
#include "SioTestUtil.h"
#include "sio_client.h"

using namespace siotest;

namespace {
QMap<QString, QString> hookEnv()
{
    return {{"LC_SERVICE_TEST_HOOKS", "1"}};
}
std::string urlOf(const lctest::ServiceProcess& s)
{
    return s.httpUrl().toStdString();
}
}  // namespace

TEST(SioTeardown, ClientReleasedAfterTheApplicationEndsPromptly)
{
    lctest::ServiceProcess service(hookEnv());
    ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();

    int argc = 1;
    char name[] = "sio_teardown";
    char* argv[] = {name, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);

    auto client = std::make_shared<sio::client>();
    Journal j;
    client->set_socket_open_listener([&j](const std::string& nsp) { j.add("open " + nsp); });
    client->socket("");
    client->connect(urlOf(service));
    ASSERT_TRUE(j.waitForLine("open /"));

    app.reset();

    auto released = std::async(std::launch::async, [&client] { client.reset(); });
    EXPECT_EQ(released.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the client's network thread did not end without an application object";
    if (released.wait_for(std::chrono::seconds(0)) != std::future_status::ready) std::_Exit(1);
}

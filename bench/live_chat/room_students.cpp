// Our side of the room benchmark in a process of its own, as receivers.js is
// the npm side's: N students of ours (a live manager each: its own chat
// client, connection and hop to this process's UI thread) in one room, the
// way the program runs one room per process with its own UI event loop.
// Prints "open" once every manager is in the room, then, when standard input
// closes or "expected" texts have reached every student's live window, one
// JSON line like receivers.js's: the deliveries, the first and last receipt
// and every send-to-receipt latency (CLOCK_MONOTONIC nanoseconds; the text
// is "<n>:<send ns>"), and the CPU time this process used so far ("cpu_us",
// user and system, all threads).
//
//   room_students <stand-in port> <relay port> <course> <uid> <count> <expected>
//
// The databases go under a temporary home of its own.
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LiveChatBench.h"

namespace {

// Takes the receipt time of every benchmark text at the live window.
class TimingForm : public lcbench::ChatTextForm
{
public:
    using ChatTextForm::ChatTextForm;
    void onText(const std::wstring& text) override
    {
        const long long now = static_cast<long long>(lcbench::monotonicNs());
        const auto at = text.find(L':');
        if (at == std::wstring::npos) return;
        const long long sent = std::wcstoll(text.c_str() + at + 1, nullptr, 10);
        if (sent <= 0) return;
        if (first == 0) first = now;
        last = now;
        latencies.push_back(now - sent);
        if (static_cast<long>(latencies.size()) == expected && whenAll) whenAll();
    }
    std::vector<long long> latencies;
    long expected = 0;
    std::function<void()> whenAll;  // once the expected texts are in
    long long first = 0;
    long long last = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: room_students <stand-in port> <relay port> <course> <uid> <count> <expected>\n");
        return 1;
    }
    const int servicePort = std::atoi(argv[1]);
    const int relayPort = std::atoi(argv[2]);
    const int course = std::atoi(argv[3]);
    const int uid = std::atoi(argv[4]);
    const int count = std::max(1, std::atoi(argv[5]));
    const long expected = std::atol(argv[6]);

    lctest::TempHome home;
    if (!lcbench::signInStudent(servicePort, home, uid)) return 1;
    CYnHttpMgr::instance().urls().setBase(eEndpointLiveChat, true,
                                          L"http://127.0.0.1:" + std::to_wstring(relayPort));

    lctest::Journal journal;
    TimingForm form(journal);
    std::vector<std::shared_ptr<CYnLiveMgr>> mgrs;
    for (int i = 0; i < count; ++i) mgrs.push_back(lcbench::enterRoom(uid, course));
    const bool open = lctest::pumpUntil(
        [&] { return std::all_of(mgrs.begin(), mgrs.end(), [](const auto& m) { return m->size() >= 1; }); },
        60000);
    if (!open) {
        std::fprintf(stderr, "room_students: not every student entered the room\n");
        return 1;
    }
    std::fputs("open\n", stdout);
    std::fflush(stdout);

    // Waits in the event loop, as the program does, until every text is in
    // or standard input ends.
    {
        QEventLoop loop;
        form.expected = static_cast<long>(count) * expected;
        form.whenAll = [&loop] { loop.quit(); };
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &loop, [&loop, &input] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.setEnabled(false);
                loop.quit();
            }
        });
        if (static_cast<long>(form.latencies.size()) < form.expected) loop.exec();
        form.whenAll = nullptr;
    }
    const double cpu = lcbench::ownCpuSeconds();

    std::sort(form.latencies.begin(), form.latencies.end());
    std::string answer = "{\"deliveries\":" + std::to_string(form.latencies.size()) + ",\"first\":\"" +
                         std::to_string(form.first) + "\",\"last\":\"" + std::to_string(form.last) +
                         "\",\"cpu_us\":" + std::to_string(static_cast<long long>(cpu * 1e6)) + ",\"all\":[";
    for (size_t i = 0; i < form.latencies.size(); ++i) {
        if (i > 0) answer += ',';
        answer += std::to_string(form.latencies[i]);
    }
    answer += "]}\n";
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fflush(stdout);

    for (auto& m : mgrs) {
        m->closeLiveCourse();
        m->setLoginUser(0);
    }
    CYnLiveChatImpl::releasePending();
    mgrs.clear();
    return 0;
}

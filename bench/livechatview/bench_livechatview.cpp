// Chat records of a room through the live chat view, as the live window's
// event entry hands them on (record -> sender fields -> builders -> page,
// with the mention bar listening and the 1,000-message trim), beside the
// floor: the same fragments built beforehand and inserted by one script
// call each into the same page. Prints messages per second unthrottled,
// the record-to-page p99 at 1,000 records per second, and after 20,000
// messages the page's message count and the resident memory (after the
// page's garbage is collected and free pages given back, at both points).
//
//   QT_QPA_PLATFORM=offscreen ./build/bench/bench_livechatview
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QWebFrame>
#include <QWebSettings>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "YnAtPersonMsg.h"
#include "YnChatHtml.h"
#include "YnEmojiTable.h"
#include "YnLiveChatEnv.h"
#include "YnLiveChatMessages.h"
#include "YnLiveEventType.h"
#include "YnLiveFormChat.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the live window's event entry does with a chat line (code 36).
void deliver(CYnLiveFormChat& chat, const SharedYnBasePtr& record)
{
    if (!record || record->type != eLiveEventChatMessage) return;
    auto m = std::dynamic_pointer_cast<_YnLiveChatMessage>(record);
    if (!m || m->message.empty()) return;
    chat.addChatMessage(m->userId, m->roleId, QString::fromStdWString(m->name), 0, m->fanMedalLevel,
                        QString::fromStdWString(m->fanMedal), QString::fromStdWString(m->date),
                        QString::fromStdWString(m->message));
}

SharedYnBasePtr makeRecord(int i)
{
    auto m = std::make_shared<_YnLiveChatMessage>();
    m->type = eLiveEventChatMessage;
    m->userId = 1000 + i % 200;
    m->roleId = (i % 17 == 0) ? 8 : 1;
    m->name = L"学生" + std::to_wstring(i % 200);
    m->date = L"10:" + std::to_wstring(10 + i % 50);
    m->message = (i % 25 == 0) ? L"(@老师@) 请看第" + std::to_wstring(i) + L"题 [微笑]"
                               : L"第" + std::to_wstring(i) + L"条消息 www.example.com 好的";
    return m;
}

// Resident memory once the page's collected garbage and the allocator's
// free pages are given back: what the view still holds, not when the
// collector last ran.
long rssKb()
{
    QWebSettings::clearMemoryCaches();
    QApplication::processEvents();
    malloc_trim(0);
    return static_cast<long>(lcbench::residentMiB() * 1024.0);
}

struct View
{
    std::unique_ptr<CYnLiveFormChat> chat;
    std::unique_ptr<CYnAtPersonMsg> bar;
    View()
    {
        chat = std::make_unique<CYnLiveFormChat>();
        chat->resize(360, 600);
        chat->show();
        bar = std::make_unique<CYnAtPersonMsg>();
        if (qEnvironmentVariableIsEmpty("LCB_NOBAR")) bar->follow(chat.get());
        QElapsedTimer t;
        t.start();
        while (!chat->isLoaded() && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    int pageCount() { return chat->frame()->evaluateJavaScript(QStringLiteral("messageCount()")).toInt(); }
};

double unthrottledView(int n)
{
    View v;
    std::vector<SharedYnBasePtr> records;
    for (int i = 0; i < n; ++i) records.push_back(makeRecord(i));
    const auto start = Clock::now();
    for (const auto& r : records) deliver(*v.chat, r);
    QApplication::processEvents();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    return n / s;
}

double unthrottledFloor(int n)
{
    View v;
    std::vector<QString> calls;
    for (int i = 0; i < n; ++i) {
        auto m = std::static_pointer_cast<_YnLiveChatMessage>(makeRecord(i));
        const QString html =
            chatHtmlChatUser(m->userId, unsigned(m->roleId), QString(), 0, QString::fromStdWString(m->name),
                             QString::fromStdWString(m->date)) +
            QStringLiteral("<div class=\"chat_text_other \">%1</div>")
                .arg(chatHtmlEmotions(QString::fromStdWString(m->message), CYnEmojiTable::instance(), false));
        calls.push_back(chatScriptCall(QStringLiteral("InsertMsg"), {QString::number(i + 2), html}));
    }
    // The floor keeps the page at the same size as the view does.
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % 1000 == 0)
            v.chat->frame()->evaluateJavaScript(QStringLiteral("clearMessage(\"100\")"));
        v.chat->frame()->evaluateJavaScript(calls[std::size_t(i)]);
    }
    QApplication::processEvents();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    return n / s;
}

// Records due every millisecond; latency from when a record was due to when
// its message is in the page (the insert is synchronous). The floor inserts
// the same fragments pre-built; both sides paint between records.
double throttledP99(int n, bool floorSide, double* achieved, double* p50)
{
    View v;
    std::vector<QString> calls;
    if (floorSide) {
        for (int i = 0; i < n; ++i) {
            auto m = std::static_pointer_cast<_YnLiveChatMessage>(makeRecord(i));
            const QString html =
                chatHtmlChatUser(m->userId, unsigned(m->roleId), QString(), 0,
                                 QString::fromStdWString(m->name), QString::fromStdWString(m->date)) +
                QStringLiteral("<div class=\"chat_text_other \">%1</div>")
                    .arg(chatHtmlEmotions(QString::fromStdWString(m->message), CYnEmojiTable::instance(),
                                          false));
            calls.push_back(chatScriptCall(QStringLiteral("InsertMsg"), {QString::number(i + 2), html}));
        }
    }
    std::vector<double> latencies;
    latencies.reserve(std::size_t(n));
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        const auto due = start + std::chrono::microseconds(1000LL * i);
        while (Clock::now() < due) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            if (Clock::now() < due - std::chrono::microseconds(300)) QThread::usleep(100);
        }
        if (floorSide) {
            if (i > 0 && i % 1000 == 0)
                v.chat->frame()->evaluateJavaScript(QStringLiteral("clearMessage(\"100\")"));
            v.chat->frame()->evaluateJavaScript(calls[std::size_t(i)]);
        } else {
            deliver(*v.chat, makeRecord(i));
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
    }
    *achieved = n / std::chrono::duration<double>(Clock::now() - start).count();
    *p50 = lcbench::median(latencies);
    return lcbench::percentile(latencies, 0.99);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    YnLiveChatEnv env;
    env.myName = [] { return QStringLiteral("老师"); };
    env.liveHandle = [] { return static_cast<IYnLiveHandle*>(nullptr); };
    setLiveChatEnv(env);
    CYnEmojiTable::instance().load();

    const int n = 5000;
    // The page engine's state (caches, collected pages) favours whichever
    // side runs at a given moment: five rounds, the order swapped each
    // round, medians compared.
    unthrottledFloor(1000);
    unthrottledView(1000);
    std::vector<double> views, floors;
    for (int round = 0; round < 5; ++round) {
        if (round % 2 == 0) {
            views.push_back(unthrottledView(n));
            floors.push_back(unthrottledFloor(n));
        } else {
            floors.push_back(unthrottledFloor(n));
            views.push_back(unthrottledView(n));
        }
    }
    std::sort(views.begin(), views.end());
    std::sort(floors.begin(), floors.end());
    const double view = views[2];
    const double floor = floors[2];
    std::printf(
        "unthrottled, %d records, medians of 5 rounds: view %.0f msg/s (%.0f..%.0f), floor %.0f msg/s "
        "(%.0f..%.0f), ratio %.2f (target >= 0.5 and >= 1000/s)\n",
        n, view, views.front(), views.back(), floor, floors.front(), floors.back(), view / floor);

    double achieved = 0, p50 = 0, floorAchieved = 0, floorP50 = 0;
    const double p99 = throttledP99(5000, false, &achieved, &p50);
    const double floorP99 = throttledP99(5000, true, &floorAchieved, &floorP50);
    std::printf(
        "1000 records/s for 5 s: view achieved %.0f/s, record-to-page p50 %.2f ms, p99 %.2f ms; "
        "floor achieved %.0f/s, p50 %.2f ms, p99 %.2f ms\n",
        achieved, p50, p99, floorAchieved, floorP50, floorP99);

    View v;
    long rss2k = 0;
    for (int i = 0; i < 20000; ++i) {
        deliver(*v.chat, makeRecord(i));
        if (i == 1999) {
            QApplication::processEvents();
            rss2k = rssKb();
        }
    }
    QApplication::processEvents();
    const long rss20k = rssKb();
    std::printf(
        "after 20000 messages: page holds %d (view counts %d), mention bar %d; RSS %ld kB after 2000, "
        "%ld kB after 20000 (%+.1f%%, target within 10%%)\n",
        v.pageCount(), v.chat->messageCount(), int(v.bar->messages().size()), rss2k, rss20k,
        100.0 * (rss20k - rss2k) / std::max(1L, rss2k));
    const bool ok =
        view >= 0.5 * floor && view >= 1000 && v.pageCount() <= 1000 && rss20k <= rss2k + rss2k / 10;
    std::printf("%s\n", ok ? "all targets met" : "a target was missed");
    return ok ? 0 : 2;
}

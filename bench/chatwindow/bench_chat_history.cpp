// The chat history page, offscreen over the real template:
//  1. 1,000 incoming texts (an emoticon and a link each) through the view's
//     insert path, beside the floor of the same pre-built fragments inserted
//     by one script call each; and the last 100 inserts against the first
//     100 (an insertion must not grow with the page).
//  2. Opening a conversation whose view-more link is clicked once (15 stored
//     messages on top) until the first paint, beside the floor of loading
//     the template and inserting those 15 fragments.
// The view and the floor alternate: the inserts run in rounds whose order
// turns, the first paints likewise. An insert runs to its end on the UI
// thread, so the inserts are timed by that thread's CPU clock. The view puts
// a burst in a batch a turn of the event loop: its figures count until every
// entry it was given is in the page, and both sides turn the event loop at
// the same points (before the last 100 and at the end). Prints its
// figures; exits with 2 when a target is missed: rate >= 0.5 x floor (over
// all rounds), the view's growth (last 100 / first 100, the median of the
// rounds: a collection of the page's script heap lands in one round's last
// 100 or another's) no worse than the floor's, within the floor's own
// spread (kGrowthTie), first paint <= 1.5 x floor (medians of the rounds).
// Waiting for the page sleeps in the event loop.
//
// LC_BENCH_FLOOR_TWICE=1 puts a second floor in the view's place: the
// growth ratio it prints is the floor against itself, the noise a tie has
// to allow for.
//
//   bench_chat_history [insert rounds, default 21]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "YnChatEnv.h"
#include "YnChatHtml.h"
#include "YnChatWindowCenterWidget.h"
#include "YnDbPeers.h"
#include "YnEmojiTable.h"

namespace {

constexpr int kMessages = 1000;
constexpr int kPage = 15;
// The growth of the floor against itself (LC_BENCH_FLOOR_TWICE): one
// round's growth ranged from 1.5 to 8.9 and one round's floor / floor from
// 0.45 to 2.6 (2.5th and 97.5th percentiles of 318 rounds at load 17-40);
// the median of 21 rounds over the median of 21, resampled from those
// rounds 40,000 times, is 0.88 at the 2.5th percentile, 1.00 at the median
// and 1.144 at the 97.5th (eight whole runs of 21 rounds: 0.84-1.08). A
// view whose growth matches the floor's stays within this ratio 39 times in
// 40.
constexpr double kGrowthTie = 1.15;

// Runs the event loop until `done` holds or `ms` pass, sleeping while no
// event is due (a 10 ms tick re-checks the condition).
bool pumpUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(10);
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

QString messageText(int i)
{
    return QStringLiteral("message %1 [微笑] see http://example.com/page/%1").arg(i);
}

SharedYnUserContactPtr peer()
{
    static SharedYnUserContactPtr p = [] {
        auto c = std::make_shared<_YnUserContact>();
        c->id = 7;
        c->username = L"peer";
        c->online = 1;
        return c;
    }();
    return p;
}

// Milliseconds of the UI thread's CPU time.
double cpuMs()
{
    return lcbench::threadCpuSeconds() * 1e3;
}

struct InsertFigures
{
    double total = 0, first100 = 0, last100 = 0;  // UI thread CPU ms
};

// A page as the chat window holds it, the view's and the floor's alike: laid
// out at 700 x 500 (a widget that was never shown keeps its first size,
// 100 x 30, and its page is laid out in a column that narrow), shown but not
// on the screen. A page that is not shown does less on each change.
void layOut(QWidget& parent, QWidget& view)
{
    parent.setAttribute(Qt::WA_DontShowOnScreen);
    parent.resize(700, 500);
    view.resize(700, 500);
    parent.show();
}

// The inserts of one side, timed alike: `insert(i)` puts message i in;
// `settle()` lets the page catch up, before the last 100 and at the end.
InsertFigures timeInserts(const std::function<void(int)>& insert, const std::function<void()>& settle)
{
    InsertFigures f;
    const double start = cpuMs();
    double block = start;
    for (int i = 0; i < kMessages; ++i) {
        if (i == kMessages - 100) {
            settle();
            block = cpuMs();
        }
        insert(i);
        if (i == 99) f.first100 = cpuMs() - block;
    }
    settle();
    const double end = cpuMs();
    f.last100 = end - block;
    f.total = end - start;
    return f;
}

InsertFigures viewInserts()
{
    QWidget parent;
    CYNChatWindowCenterWidget view(&parent, peer());
    layOut(parent, view);
    pumpUntil([&] { return view.isLoaded(); });
    return timeInserts(
        [&](int i) { view.appendTextMessage(peer(), messageText(i), 1700000000u + unsigned(i)); },
        [&] {
            pumpUntil([&] { return !view.isBehind(); });
            QApplication::processEvents();
        });
}

InsertFigures floorInserts()
{
    QWidget parent;
    QWebView view(&parent);
    layOut(parent, view);
    bool loaded = false;
    QObject::connect(&view, &QWebView::loadFinished, [&](bool) { loaded = true; });
    view.setUrl(QUrl("qrc:/resources/template/ChatTemplate.html"));
    pumpUntil([&] { return loaded; });
    std::vector<QString> calls;
    const QString avatar =
        chatHtmlAvatar(7, QStringLiteral("qrc:/resources/images/main/list_avatar_empty.png"));
    for (int i = 0; i < kMessages; ++i) {
        const QString html = QStringLiteral("<div class=\"chatInfo\">") + avatar +
                             chatHtmlTextEmotions(messageText(i), CYnEmojiTable::instance(), false, false) +
                             QStringLiteral("</div>");
        calls.push_back(chatScriptCall(QStringLiteral("InsertMsg"), {QString::number(1700000000 + i), html}));
    }
    return timeInserts([&](int i) { view.page()->mainFrame()->evaluateJavaScript(calls[i]); },
                       [] { QApplication::processEvents(); });
}

std::shared_ptr<std::vector<SharedYnImIoMessageItemPtr>> storedPage()
{
    auto list = std::make_shared<std::vector<SharedYnImIoMessageItemPtr>>();
    for (int i = 0; i < kPage; ++i) {
        auto m = std::make_shared<_YnImIoMessageText>();
        m->contentType = 1;
        m->fromId = (i % 2) ? 7 : 1000;
        m->date = 1700000000 + 500 - i * 30;
        m->text = messageText(i).toStdWString();
        list->push_back(m);
    }
    return list;
}

double viewFirstPaint()
{
    QElapsedTimer t;
    t.start();
    QWidget parent;
    auto* view = new CYNChatWindowCenterWidget(&parent, peer());
    layOut(parent, *view);
    pumpUntil([&] { return view->isLoaded(); });
    view->prependHistory(storedPage());
    QImage image = view->webView()->grab().toImage();
    const double ms = t.nsecsElapsed() / 1e6;
    return image.isNull() ? -1 : ms;
}

double floorFirstPaint()
{
    const auto page = storedPage();
    std::vector<QString> calls;
    const QString avatar =
        chatHtmlAvatar(7, QStringLiteral("qrc:/resources/images/main/list_avatar_empty.png"));
    for (int i = 0; i < kPage; ++i) {
        auto m = std::static_pointer_cast<_YnImIoMessageText>((*page)[i]);
        calls.push_back(chatScriptCall(
            QStringLiteral("PreInsertMsg"),
            {QString::number(i + 1), QStringLiteral("<div class=\"chatInfo\">") + avatar +
                                         chatHtmlTextEmotions(QString::fromStdWString(m->text),
                                                              CYnEmojiTable::instance(), false, false) +
                                         QStringLiteral("</div>")}));
    }
    QElapsedTimer t;
    t.start();
    QWidget parent;
    QWebView view(&parent);
    layOut(parent, view);
    bool loaded = false;
    QObject::connect(&view, &QWebView::loadFinished, [&](bool) { loaded = true; });
    view.setUrl(QUrl("qrc:/resources/template/ChatTemplate.html"));
    pumpUntil([&] { return loaded; });
    for (const QString& c : calls) view.page()->mainFrame()->evaluateJavaScript(c);
    QImage image = view.grab().toImage();
    const double ms = t.nsecsElapsed() / 1e6;
    return image.isNull() ? -1 : ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    YnChatEnv env;
    env.myUserId = [] { return 1000; };
    ynSetChatEnv(env);
    CYnDbPeers::instance().signedInUserId = [] { return 1000; };
    CYnEmojiTable::instance().load();

    // Warm the web engine once so neither side pays its start-up.
    floorFirstPaint();

    const int insertRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const bool floorTwice = qEnvironmentVariableIsSet("LC_BENCH_FLOOR_TWICE");
    const auto viewSide = floorTwice ? floorInserts : viewInserts;
    InsertFigures v, f;
    std::vector<double> viewGrowths, floorGrowths;
    auto add = [](InsertFigures& to, std::vector<double>& growths, const InsertFigures& r) {
        to.first100 += r.first100;
        to.last100 += r.last100;
        to.total += r.total;
        growths.push_back(r.last100 / r.first100);
    };
    for (int r = 0; r < insertRounds; ++r) {
        if (r % 2 == 0) {
            add(v, viewGrowths, viewSide());
            add(f, floorGrowths, floorInserts());
        } else {
            add(f, floorGrowths, floorInserts());
            add(v, viewGrowths, viewSide());
        }
        std::printf("insert round %d: growth view %.2f, floor %.2f\n", r + 1, viewGrowths.back(),
                    floorGrowths.back());
    }
    const double viewRate = insertRounds * kMessages / (v.total / 1000.0);
    const double floorRate = insertRounds * kMessages / (f.total / 1000.0);
    std::printf(
        "inserts (UI thread CPU): view %.0f messages/s, floor %.0f messages/s, ratio %.2f (target >= 0.5)\n",
        viewRate, floorRate, viewRate / floorRate);
    const double viewGrowth = lcbench::median(viewGrowths), floorGrowth = lcbench::median(floorGrowths);
    std::printf(
        "inserts (all rounds): view first 100 %.1f ms, last 100 %.1f ms; growth, median of %d: %.2f\n",
        v.first100, v.last100, insertRounds, viewGrowth);
    std::printf(
        "inserts (all rounds): floor first 100 %.1f ms, last 100 %.1f ms; growth, median of %d: %.2f\n",
        f.first100, f.last100, insertRounds, floorGrowth);
    std::printf(
        "growth view / floor %.3f (target <= %.2f: no worse than the floor, within its own spread)%s\n",
        viewGrowth / floorGrowth, kGrowthTie, floorTwice ? " [the floor against itself]" : "");
    if (floorTwice) return 0;

    // Medians of the rounds: a busy machine adds a stall to one round or
    // another, and a mean would carry it.
    std::vector<double> viewPaints, floorPaints;
    const int rounds = 9;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            viewPaints.push_back(viewFirstPaint());
            floorPaints.push_back(floorFirstPaint());
        } else {
            floorPaints.push_back(floorFirstPaint());
            viewPaints.push_back(viewFirstPaint());
        }
        std::printf("first paint round %d: view %.1f ms, floor %.1f ms\n", i + 1, viewPaints.back(),
                    floorPaints.back());
    }
    const double viewPaint = lcbench::median(viewPaints), floorPaint = lcbench::median(floorPaints);
    std::printf(
        "first paint of 15 stored messages (median of %d): view %.1f ms, floor %.1f ms, ratio %.2f "
        "(target <= 1.5)\n",
        rounds, viewPaint, floorPaint, viewPaint / floorPaint);

    const bool ok = viewRate >= 0.5 * floorRate && viewGrowth <= kGrowthTie * floorGrowth &&
                    viewPaint <= 1.5 * floorPaint;
    std::printf("%s\n", ok ? "all targets met" : "a target was missed");
    return ok ? 0 : 2;
}

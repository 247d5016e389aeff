// The history view over the real template: time lines, entries queued
// before the page loads, older history on top, pictures, failed and resent
// messages, clearing, Save As, and hostile text that must stay text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QWebFrame>
#include <QWheelEvent>

#include "Bridge.h"
#include "ChatTestUtil.h"
#include "YnBalloonTip.h"

using namespace chattest;

namespace {

class HistoryTest : public ::testing::Test
{
protected:
    std::unique_ptr<CYNChatWindowCenterWidget> make(const SharedIYnDialogPtr& dialog, bool wait = true)
    {
        auto view = std::make_unique<CYNChatWindowCenterWidget>(&bridge, dialog);
        view->resize(600, 500);
        if (wait) EXPECT_TRUE(waitLoaded(view.get()));
        return view;
    }

    Env env;
    Handles handles;
    RecordingBridge bridge;
    SharedYnUserContactPtr peer = contact(7, L"peer");
};

TEST_F(HistoryTest, TimeLinesFollowTheSixtySecondRule)
{
    env.contacts[7] = peer;
    auto view = make(peer);
    const unsigned t0 = static_cast<unsigned>(QDateTime::currentSecsSinceEpoch()) - 1000;
    struct Step
    {
        unsigned time;
        bool line;
    } steps[] = {{t0, true}, {t0 + 60, false}, {t0 + 121, true}, {t0 + 100, true}, {t0 + 101, false}};
    for (const Step& s : steps) {
        const int before = entries(view.get()).size();
        view->appendTextMessage(peer, "hi", s.time);
        const QStringList after = entries(view.get());
        ASSERT_EQ(after.size(), before + (s.line ? 2 : 1)) << s.time - t0;
        if (s.line) EXPECT_TRUE(after[before].endsWith(":Message Time")) << s.time - t0;
    }
    // Today's line shows the clock time, an older day's the date too.
    view->clearMsg();
    view->appendTextMessage(peer, "old", t0 - 3 * 86400);
    const QString line = eval(view.get(), "document.querySelector('.chatTime').textContent").toString();
    EXPECT_EQ(line, QDateTime::fromSecsSinceEpoch(t0 - 3 * 86400).toString("yyyy-MM-dd hh:mm:ss"));
}

TEST_F(HistoryTest, EntriesBeforeLoadReplayAsQueued)
{
    env.contacts[7] = peer;
    auto view = make(peer, false);
    ASSERT_FALSE(view->isLoaded());
    const unsigned t = 1700000000;
    view->appendTextMessage(peer, "one", t);
    view->appendTextMessage(env.contacts[kMe], "two", t);  // a sent message in the same second
    ASSERT_TRUE(waitLoaded(view.get()));
    const QStringList e = entries(view.get());
    ASSERT_EQ(e.size(), 3);
    EXPECT_TRUE(e[0].endsWith(":Message Time"));
    EXPECT_EQ(e[1], QString("%1:Message").arg(t));
    // Ids stay unique, so the own message is found by its own id.
    EXPECT_NE(e[2].section(':', 0, 0), e[1].section(':', 0, 0));
    EXPECT_EQ(e[2].section(':', 0, 0), view->elementIdOfOwn(int(t)));
}

TEST_F(HistoryTest, OlderHistoryGoesOnTopUnderOneBanner)
{
    env.contacts[7] = peer;
    auto view = make(peer);
    view->appendTextMessage(peer, "new", 1700009000);
    auto batch = std::make_shared<std::vector<SharedYnImIoMessageItemPtr>>();
    batch->push_back(text(7, kMe, L"b", 1700000200));
    batch->push_back(text(kMe, 7, L"a", 1700000000));  // newest first
    view->prependHistory(batch);
    QStringList e = entries(view.get());
    // a, line (b is 200 s later), b, banner, line, new
    ASSERT_EQ(e.size(), 6) << e.join(' ').toStdString();
    EXPECT_EQ(eval(view.get(), "document.getElementById('chatBox').children[3].textContent").toString(),
              CYNChatWindowCenterWidget::tr("Above is the historical news"));
    EXPECT_TRUE(e[1].endsWith(":Message Time"));
    // The line between them shows the time of the message below it (b).
    EXPECT_EQ(eval(view.get(), "document.getElementById('chatBox').children[1].textContent").toString(),
              QDateTime::fromSecsSinceEpoch(1700000200).toString("yyyy/MM/dd hh:mm"));
    // A later batch brings no second banner; with the link hidden the oldest
    // time tops the history.
    view->setHistoryLinkVisible(false);
    auto second = std::make_shared<std::vector<SharedYnImIoMessageItemPtr>>();
    second->push_back(text(7, kMe, L"z", 1699999990));
    view->prependHistory(second);
    e = entries(view.get());
    EXPECT_EQ(eval(view.get(), "document.getElementById('chatBox').children[0].textContent").toString(),
              QDateTime::fromSecsSinceEpoch(1699999990).toString("yyyy/MM/dd hh:mm"));
    EXPECT_EQ(eval(view.get(), "document.getElementById('chatBox').innerHTML")
                  .toString()
                  .count(CYNChatWindowCenterWidget::tr("Above is the historical news").toHtmlEscaped()),
              1);
}

TEST_F(HistoryTest, PictureLoadingThenReady)
{
    env.contacts[7] = peer;
    auto view = make(peer);
    const QString file = env.pictures.path() + "/p.png";
    QImage(4, 4, QImage::Format_RGB32).save(file);
    view->insertLoadingPicture(peer, 1700000000);
    EXPECT_TRUE(eval(view.get(), "document.getElementById('emoji_1700000000').src")
                    .toString()
                    .endsWith("loading.gif"));
    view->showPicture(peer, 1700000000, file);
    EXPECT_EQ(entries(view.get()).size(), 2);  // replaced in place
    EXPECT_EQ(
        QUrl(eval(view.get(), "document.getElementById('emoji_1700000000').getAttribute('src')").toString())
            .toLocalFile(),
        QFileInfo(file).canonicalFilePath());
    // The same picture again without a local file (fetched anew from the
    // service) keeps what the entry shows.
    view->showPicture(peer, 1700000000, QString());
    EXPECT_EQ(
        QUrl(eval(view.get(), "document.getElementById('emoji_1700000000').getAttribute('src')").toString())
            .toLocalFile(),
        QFileInfo(file).canonicalFilePath());
    // A ready picture without its loading picture is appended.
    view->showPicture(peer, 1700000500, file);
    EXPECT_EQ(entries(view.get()).size(), 4);
}

TEST_F(HistoryTest, FailedThenResentThenSent)
{
    auto me = env.contacts[kMe];
    auto view = make(peer);
    const int id = 1700000000;
    auto message = text(kMe, 7, L"hello", id);
    peer->getMessages()->insert(id, message);
    view->appendTextMessage(me, "hello", id);
    view->appendTextMessage(peer, "answer", id + 10);
    view->markMessageFailed(me, id);
    const QString el = view->elementIdOfOwn(id);
    EXPECT_EQ(
        eval(view.get(), QString("document.getElementById('%1').querySelector('.chatError').title").arg(el))
            .toString(),
        "resend!");
    // The resend link hands the id to the page.
    eval(view.get(), QString("document.getElementById('%1').querySelector('.chatError').click()").arg(el));
    EXPECT_EQ(bridge.calls.last(), QString("resendMsg %1").arg(id));
    view->markMessageSent(me, id);
    const QStringList e = entries(view.get());
    // The message moved to the end; the map no longer holds it.
    EXPECT_TRUE(eval(view.get(), "document.getElementById('chatBox').lastChild.textContent")
                    .toString()
                    .contains("hello"));
    EXPECT_FALSE(peer->getMessages()->contains(id));
    EXPECT_EQ(eval(view.get(), "document.querySelectorAll('.chatError').length").toInt(), 0);
    view->markMessageSent(me, id);  // no longer there: nothing
    EXPECT_EQ(entries(view.get()), e);
}

TEST_F(HistoryTest, FailedPictureKeepsItsFileUrl)
{
    auto me = env.contacts[kMe];
    auto view = make(peer);
    const QString file = env.pictures.path() + "/sent.png";
    QImage(4, 4, QImage::Format_RGB32).save(file);
    auto picture = std::make_shared<_YnImIoMessageImage>();
    picture->contentType = 5;
    picture->localPath = file.toStdWString();
    peer->getMessages()->insert(1700000000, picture);
    view->appendPictureMessage(me, QUrl::fromLocalFile(file).toString(), 1700000000);
    view->markMessageFailed(me, 1700000000);
    const QString src =
        eval(view.get(), "document.querySelector('img.emotion').getAttribute('src')").toString();
    EXPECT_TRUE(src.startsWith("file:")) << src.toStdString();
}

TEST_F(HistoryTest, ClearScreenKeepsCountersAndSaveAsWritesThePage)
{
    auto view = make(peer);
    view->appendTextMessage(peer, "keep the times", 1700000000);
    view->clearMsg();
    view->appendTextMessage(peer, "soon after", 1700000030);
    EXPECT_EQ(entries(view.get()).size(), 1);  // no time line: 30 s later
    env.saveName = env.pictures.path() + "/saved.html";
    Q_EMIT view->signalSaveHtml();
    // The dialog starts in Documents with the history's own name, not at "/".
    ASSERT_EQ(env.saveDirs.size(), 1);
    EXPECT_TRUE(env.saveDirs.at(0).endsWith("/Documents/chatMessage.html"))
        << env.saveDirs.at(0).toStdString();
    QFile saved(env.saveName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains("after"));
    EXPECT_EQ(QFileInfo(env.saveName).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // A file that cannot be written is said, not skipped in silence.
    auto toasts = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tip = qobject_cast<CYnBalloonTip*>(w); tip && tip->isVisible()) ++n;
        return n;
    };
    env.saveName = env.pictures.path() + "/no/such/folder/saved.html";
    Q_EMIT view->signalSaveHtml();
    EXPECT_FALSE(QFileInfo::exists(env.saveName));
    EXPECT_EQ(toasts(), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CYnBalloonTip*>(w)) delete w;
}

TEST_F(HistoryTest, NewMessageButtonWhileScrolledUp)
{
    env.contacts[7] = peer;
    auto view = make(peer);
    view->show();
    for (int i = 0; i < 60; ++i) view->appendTextMessage(peer, QString("line %1").arg(i), 1700000000 + i);
    lctest::pumpFor(50);
    view->webView()->page()->mainFrame()->setScrollPosition(QPoint(0, 0));
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->webView(), &wheel);
    ASSERT_TRUE(view->isScrolledUp());
    view->appendTextMessage(peer, "newest\tone", 1700000100);
    EXPECT_TRUE(view->newMessageButton()->text().endsWith(" : newestone"))
        << view->newMessageButton()->text().toStdString();
    view->newMessageButton()->click();
    EXPECT_TRUE(view->newMessageButton()->isHidden());
    EXPECT_TRUE(view->newMessageButton()->text().isEmpty());
}

TEST_F(HistoryTest, HostileTextIsShownAsTyped)
{
    auto t = troop(55, L"troop");
    auto view = make(t);
    auto evil = contact(9, L"<b onmouseover=alert(1)>x</b>");
    env.contacts[9] = evil;
    const QStringList hostile = {
        "<script>window.pwned=1</script>",
        "<img src=x onerror=\"window.pwned=2\">",
        "'\"); window.pwned=3; ('",
        "\\'); window.pwned=4; //",
        "</div><div onclick=window.pwned=5>",
        "javascript:window.pwned=6",
        "file:///etc/passwd",
        QString("line") + QChar(0x2028) + "sep" + QChar(0x2029),
    };
    unsigned t0 = 1700000000;
    for (const QString& s : hostile) view->appendTextMessage(evil, s, t0++);
    lctest::pumpFor(100);
    EXPECT_FALSE(eval(view.get(), "typeof window.pwned !== 'undefined'").toBool());
    EXPECT_EQ(
        eval(view.get(), "document.querySelectorAll('#chatBox script,#chatBox img:not(.chatUser)').length")
            .toInt(),
        0);
    const QString shown = eval(view.get(), "document.getElementById('chatBox').textContent")
                              .toString()
                              .replace(QChar(0xA0), ' ');
    for (const QString& s : hostile.mid(0, 5)) EXPECT_TRUE(shown.contains(s)) << s.toStdString();
    // The member's name is text too.
    EXPECT_EQ(eval(view.get(), "document.querySelector('.userName').textContent")
                  .toString()
                  .replace(QChar(0xA0), ' '),
              QString("<b onmouseover=alert(1)>x</b>"));
    // A link that is no web address does not become a link; clicking
    // anything never opens a non-web address.
    eval(view.get(), "Array.prototype.forEach.call(document.querySelectorAll('a'),function(a){a.click();})");
    for (const QString& c : bridge.calls) EXPECT_FALSE(c.startsWith("openUrl")) << c.toStdString();
    EXPECT_TRUE(env.opened.empty());
}

bool linkShown(CYNChatWindowCenterWidget* view)
{
    return eval(view, "getComputedStyle(document.querySelector('.chatCheck')).display").toString() != "none";
}

// A burst of thousands goes in a batch a turn, not all at once, each once
// and in order; an own message of the burst that fails while its entry still
// waits for its turn is marked when the entry is in, and so is its removal
// once resent.
TEST_F(HistoryTest, ABurstGoesInInBatchesInOrder)
{
    env.contacts[7] = peer;
    auto me = env.contacts[kMe];
    auto view = make(peer);
    const unsigned t0 = 1700000000;
    const int own = 1700000100;
    auto mine = text(kMe, 7, L"mine", own);
    peer->getMessages()->insert(own, mine);
    QStringList want;
    for (int i = 0; i < 3000; ++i) {
        if (i == 1500) {
            view->appendTextMessage(me, "mine", own);
            want << "mine";
        }
        view->appendTextMessage(peer, QString("t%1").arg(i), t0 + i / 1000);
        want << QString("t%1").arg(i);
    }
    view->markMessageFailed(me, own);
    EXPECT_TRUE(view->isBehind()) << "not all at once";
    ASSERT_TRUE(lctest::pumpUntil([&] { return !view->isBehind(); }, 60000));
    EXPECT_EQ(shownTexts(view.get()), want);
    const QString el = view->elementIdOfOwn(own);
    EXPECT_EQ(eval(view.get(),
                   QString("document.getElementById('%1').querySelectorAll('.chatError').length").arg(el))
                  .toInt(),
              1);
    // Resent while another burst waits: it moves to the end, after the burst.
    for (int i = 3000; i < 3500; ++i) view->appendTextMessage(peer, QString("t%1").arg(i), t0 + 3);
    view->markMessageSent(me, own);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !view->isBehind(); }, 60000));
    const QStringList after = shownTexts(view.get());
    EXPECT_EQ(after.count("mine"), 1);
    EXPECT_EQ(after.last(), "mine");
    EXPECT_EQ(after.size(), want.size() + 500);
    EXPECT_EQ(eval(view.get(), "document.querySelectorAll('.chatError').length").toInt(), 0);
}

// The page's calls are bounded by time, not by count: a turn of the event
// loop runs them (at once, or a batch of the queue) until they have taken
// the turn's time by the page's clock, and then yields, however many or few
// that is. The clock here: every entry in the page took `cost`. A turn is
// one sweep of the posted events.
TEST_F(HistoryTest, ATurnRunsThePagesCallsUntilItsTimeIsSpent)
{
    env.contacts[7] = peer;
    const qint64 budget = CYNChatWindowCenterWidget::kTurnBudgetNs;
    constexpr int kTexts = 300;
    const struct
    {
        const char* what;
        qint64 cost;  // ns an entry takes
    } cases[] = {
        {"every call slow (a second)", 1000LL * 1000 * 1000},
        {"calls of 4 ms", 4LL * 1000 * 1000},
        {"calls that take no time", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = make(peer);
        // What the page holds now, the queue left as it is.
        auto count = [&] {
            return view->runScript("document.getElementById('chatBox').children.length").toInt();
        };
        QCoreApplication::sendPostedEvents();
        const int before = count();
        view->setClock([&] { return qint64(count() - before) * c.cost; });
        QStringList want;
        for (int i = 0; i < kTexts; ++i) {
            view->appendTextMessage(peer, QString("t%1").arg(i), 1700000000);
            want << QString("t%1").arg(i);
        }
        // The calls of one turn: as many as fill its time (all of them
        // when they take none; a time line and the texts).
        const int full = c.cost == 0 ? kTexts + 1 : int((budget + c.cost - 1) / c.cost);
        std::vector<int> turns{count() - before};  // run at once
        for (int shown = count(); view->isBehind() && turns.size() < 1000;) {
            QCoreApplication::sendPostedEvents();
            turns.push_back(count() - shown);
            shown += turns.back();
        }
        EXPECT_FALSE(view->isBehind());
        std::size_t t = 0;
        while (t + 1 < turns.size() && turns[t] == full) ++t;
        EXPECT_EQ(t + 1, turns.size()) << "turn " << t << " of " << turns.size() << " ran " << turns[t]
                                       << " calls, not the " << full << " that fill its time";
        EXPECT_GE(turns.back(), 1);
        EXPECT_LE(turns.back(), full);
        EXPECT_EQ(shownTexts(view.get()), want);
        view->setClock(nullptr);
    }
}

// The stored history is read without the window waiting for it. Sequence:
// the link is checked when the page has loaded; a click meanwhile waits for
// the check and is then one page read; a second click while it is under way
// is no second read; a read the database cannot serve for now is said once
// in the page, and that line goes when the page comes; each page goes on
// below the last message of the one before; an empty one hides the link; an
// answer that comes after the view is gone changes nothing.
TEST_F(HistoryTest, HistoryIsReadWithoutTheWindowWaiting)
{
    env.contacts[7] = peer;
    handles.chat.deferReads = true;
    auto& reads = handles.chat.reads;
    *peer->getHistoryTime() = 1700000500;
    *peer->getHistoryId() = 900;
    *peer->getHistorySender() = kMe;
    auto view = make(peer);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].read.limit, 0);
    EXPECT_EQ(reads[0].read.beforeDate, 1700000500);
    EXPECT_EQ(reads[0].read.beforeId, 900);
    EXPECT_EQ(reads[0].read.beforeSender, kMe);
    EXPECT_FALSE(linkShown(view.get()));

    view->loadOlder();
    EXPECT_EQ(reads.size(), 1u) << "the check is still under way";
    reads[0].done(YnHistoryPage{{}, true});
    EXPECT_TRUE(linkShown(view.get()));
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].read.limit, 15);
    EXPECT_EQ(reads[1].read.beforeId, 900);
    view->loadOlder();
    EXPECT_EQ(reads.size(), 2u) << "one page at a time";

    const QString notice = QString::fromUtf8("聊天记录暂时无法读取，稍后自动重试");
    auto notices = [&] {
        return eval(view.get(), "document.getElementById('chatBox').textContent").toString().count(notice);
    };
    reads[1].stalled();
    reads[1].stalled();
    EXPECT_EQ(notices(), 1);
    YnHistoryPage page;
    for (int id = 899; id >= 885; --id) {
        auto m = text(7, kMe, L"m" + std::to_wstring(id), 1700000400);
        m->id = id;
        page.messages.push_back(m);
    }
    page.more = true;
    reads[1].done(page);
    EXPECT_EQ(notices(), 0);
    QStringList want;
    for (int i = 14; i >= 0; --i) want << QString("m%1").arg(899 - i);
    EXPECT_EQ(shownTexts(view.get()), want);
    EXPECT_TRUE(linkShown(view.get()));

    view->loadOlder();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[2].read.beforeDate, 1700000400);
    EXPECT_EQ(reads[2].read.beforeId, page.messages.back()->id);
    EXPECT_EQ(reads[2].read.beforeSender, 7) << "its sender: one id may be stored once each way";
    reads[2].done(YnHistoryPage{});
    EXPECT_FALSE(linkShown(view.get()));
    EXPECT_EQ(shownTexts(view.get()), want);

    // Asked, then the view goes; the answer changes nothing.
    view->loadOlder();
    ASSERT_EQ(reads.size(), 4u);
    view.reset();
    reads[3].stalled();
    reads[3].done(page);
}

// More of the history is stored (the service's older ones came) while a
// page is being read, which may have been read before them: a page that
// finds nothing is read again, whether the link had offered more or the
// page had been waiting for the service's, never the end of the history.
TEST_F(HistoryTest, APageThatFindsNothingWhileMoreIsStoredIsReadAgain)
{
    env.contacts[7] = peer;
    handles.chat.deferReads = true;
    auto& reads = handles.chat.reads;
    auto view = make(peer);
    ASSERT_EQ(reads.size(), 1u);
    reads[0].done(YnHistoryPage{{}, true});
    YnHistoryPage stored;
    for (int id = 20; id >= 6; --id) {
        auto m = text(7, kMe, L"s" + std::to_wstring(id), 1700000400);
        m->id = id;
        stored.messages.push_back(m);
    }
    stored.more = true;

    // The link offered more; the page read finds nothing, the service's
    // having been stored meanwhile.
    view->loadOlder();
    ASSERT_EQ(reads.size(), 2u);
    view->historyStored();
    reads[1].done(YnHistoryPage{{}, false});
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[2].read.limit, 15) << "the page, again";
    reads[2].done(stored);
    EXPECT_EQ(shownTexts(view.get()).size(), 15);
    EXPECT_TRUE(linkShown(view.get()));

    // A page waited for the service's; clicked again, and they are stored
    // while that page is read.
    view->loadOlder();
    ASSERT_EQ(reads.size(), 4u);
    reads[3].done(YnHistoryPage{{}, true});
    EXPECT_TRUE(linkShown(view.get()));
    view->loadOlder();
    ASSERT_EQ(reads.size(), 5u);
    view->historyStored();
    EXPECT_EQ(reads.size(), 5u) << "one read at a time";
    reads[4].done(YnHistoryPage{{}, true});
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_EQ(reads[5].read.limit, 15);
    EXPECT_EQ(reads[5].read.beforeId, 6);
    YnHistoryPage older;
    auto m = text(7, kMe, L"o5", 1700000300);
    m->id = 5;
    older.messages.push_back(m);
    reads[5].done(older);
    EXPECT_EQ(shownTexts(view.get()).size(), 16);
    EXPECT_EQ(shownTexts(view.get()).first(), "o5");
    EXPECT_FALSE(linkShown(view.get()));
}

}  // namespace

// A vote end to end: Bob, the course's teacher, in this process's live
// window, and alice, a student, as a live_peer process showing the real live
// window (a HOME of her own), both in course 3021 of the stand-in. Bob
// starts a vote on the service's list page, which then leaves his screen to
// the vote's window; alice's window opens the vote
// on its own, she answers and sees the results; a second answer and her
// own start are refused with the service's words; the end reaches both.
#include <QPointer>
#include <QSet>
#include <QSignalSpy>

#include "WindowPeerKit.h"
#include "YnLabel.h"
#include "YnLiveFeatures.h"
#include "YnLiveFormContrl.h"
#include "YnMainHandle.h"
#include "YnVoteButton.h"
#include "YnVoteForm.h"
#include "YnWebSession.h"

namespace {

constexpr int kCourse = 3021;
constexpr int kAlice = 10001;
constexpr int kBob = 10002;

QString js(QWidget* form, const QString& script)
{
    auto* web = dynamic_cast<CYnVoteForm*>(form);
    return web ? web->webView()->page()->mainFrame()->evaluateJavaScript(script).toString() : QString();
}

// How many vote starts the service has received.
QString startsSeen()
{
    int seen = 0;
    const QJsonArray all = QJsonDocument::fromJson(livemgr::http("GET", "/_test/requests").second).array();
    for (const QJsonValue& r : all)
        if (r.toObject()["path"].toString().startsWith("/v2/vote/start")) ++seen;
    return QString::number(seen) + " start(s)";
}

bool jsUntil(QWidget* form, const QString& script, int ms = 15000)
{
    return lctest::pumpUntil([&] { return js(form, script) == "true"; }, ms);
}

}  // namespace

TEST(VoteRoom, TeacherStartsStudentAnswersResultsAndRefusals)
{
    ASSERT_TRUE(livemgr::service().isRunning());
    livemgr::http("POST", "/_test/chat/reset");
    // As the program does; the service's pages become trusted with the
    // first vote window.
    setWebServiceHosts({});
    setWebSessionProvider(nullptr);
    ynInstallLiveVotes();
    CYnMainHandle mainHandle;
    registerHandle(eIdMain, &mainHandle);

    // alice's program, its window driven through live_peer's window commands.
    liveroom::WindowPeer alice(kAlice);
    ASSERT_TRUE(alice.enter(kCourse)) << alice.lastLines().join('\n').toStdString();
    liveroom::Room bob(kBob, L"Bob Li");
    ASSERT_TRUE(bob.prepare());
    ASSERT_TRUE(bob.enter(kCourse, kAlice));
    // alice's window holds the program's vote parts.
    ASSERT_TRUE(alice.waitFor([&] { return alice.hasLine("event"); }));
    EXPECT_EQ(alice.ask("visible CYnLiveForm", "visible CYnLiveForm"), "visible CYnLiveForm 1");
    EXPECT_EQ(alice.ask("text CYnVoteButton", "text CYnVoteButton").section(' ', 0, 1), "text CYnVoteButton");

    // Bob starts a vote on the list page.
    bob.form->openVoteList();
    // The page closes its window once it started the vote.
    const QPointer<QWidget> list = bob.ui->voteListForm;
    ASSERT_TRUE(list);
    // The list opens over the middle of the live window, not in a corner.
    EXPECT_LE((list->geometry().center() - bob.form->geometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(isWebServiceUrl(QUrl(livemgr::service().httpUrl() + "/vote/vote.html")));
    // The form must exist too: while the page is parsed, "not hidden" holds
    // of a form not there yet, and the filling below would find nothing.
    ASSERT_TRUE(jsUntil(list, "String($('#start-form').length === 1 && !$('#start-form').prop('hidden'))"));
    QSignalSpy opened(list, SIGNAL(signalOpenNewWebForm(QString)));
    js(list,
       "$('#start-title').val('Lunch?'); $('.start-option').eq(0).val('rice');"
       "$('.start-option').eq(1).val('noodles'); $('#start-minutes').val(2); $('#start-form').submit()");
    // The page opens the new vote in a window of Bob's own.
    ASSERT_TRUE(lctest::pumpUntil([&] { return !opened.isEmpty(); }, 15000))
        << "page message: " << js(list, "$('#message').text()").toStdString()
        << "; bridge: " << js(list, "String(typeof myGUIObject)").toStdString()
        << "; request still out: " << js(list, "String($('#start-submit').prop('disabled'))").toStdString()
        << "; the service saw: " << startsSeen().toStdString();
    const int id = opened.last().at(0).toString().section("id=", 1).toInt();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            for (const auto& f : bob.ui->openedForms)
                if (f && f != list && js(f, "location.href").endsWith(QString("id=%1").arg(id))) return true;
            return false;
        },
        15000));
    const QString address = QString("/vote/vote.html?id=%1").arg(id);
    const QString page = "url:" + address;

    // One vote, one window in Bob's program: the room's announcement of the
    // vote (his button counts down once it came) brings forward the window
    // his page opened instead of opening it again.
    auto* bobsButton = dynamic_cast<CYnVoteButton*>(bob.ui->controlBar->voteButton());
    ASSERT_NE(bobsButton, nullptr);
    ASSERT_TRUE(lctest::pumpUntil([&] { return bobsButton->labelTimer()->text().startsWith("00:0"); }, 15000))
        << bobsButton->labelTimer()->text().toStdString();
    const auto windowsOfTheVote = [&] {
        QSet<QWidget*> shown;
        QList<QPointer<QWidget>> all = bob.ui->openedForms;
        all.append(bob.ui->votePageForm);
        for (const auto& f : all)
            if (f && f != list && f->isVisible() && js(f, "location.href").endsWith(QString("id=%1").arg(id)))
                shown.insert(f);
        return shown.size();
    };
    lctest::pumpFor(500);
    EXPECT_EQ(windowsOfTheVote(), 1);
    // The start form that asked for it is gone, not left open and emptied
    // under the running vote: Bob has one window open, the vote's.
    const auto windowsShown = [&] {
        QSet<QWidget*> shown;
        QList<QPointer<QWidget>> all = bob.ui->openedForms;
        all << bob.ui->votePageForm << bob.ui->voteListForm;
        for (const auto& f : all)
            if (f && f->isVisible()) shown.insert(f);
        return shown.size();
    };
    EXPECT_TRUE(lctest::pumpUntil([&] { return !list || !list->isVisible(); }, 5000));
    EXPECT_EQ(windowsShown(), 1);
    // Asked again (the list's row, the room's announcement once more): still one.
    bob.form->openVoteItem(id);
    QMetaObject::invokeMethod(bob.form, "openNewVoteForm",
                              Q_ARG(QString, livemgr::service().httpUrl() + address));
    lctest::pumpFor(200);
    EXPECT_EQ(windowsOfTheVote(), 1);
    EXPECT_EQ(windowsShown(), 1);

    // alice's window opens that vote by itself and counts down.
    ASSERT_TRUE(alice.waitFor([&] { return alice.ask("windows", "windows").contains(address); }, 30000))
        << alice.lastLines().join('\n').toStdString();
    const QString countdown = alice.ask("text CYnVoteButton/VoteButtonLabelTimer", "text ");
    EXPECT_TRUE(countdown.contains("\"00:01:") || countdown.contains("\"00:02:00"))
        << countdown.toStdString();
    ASSERT_TRUE(alice.jsUntil(page, "$('#vote-options li').length === 2"));
    alice.js(page, "chooseOption(1)");
    ASSERT_TRUE(alice.jsUntil(page, "$('#vote-results li').length === 2"));
    EXPECT_EQ(alice.js(page, "$('#vote-results li.mine .result-text').text()").toString(), "noodles");
    EXPECT_EQ(alice.js(page, "$('#vote-total').text()").toString(), QString::fromUtf8("共1人投票"));

    // A second answer and alice's own start: the service's words.
    alice.js(page, "$('#answer-form').prop('hidden', false); chooseOption(0)");
    ASSERT_TRUE(alice.jsUntil(page, "$('#message').text().length > 0"));
    EXPECT_EQ(alice.js(page, "$('#message').text()").toString(), QString::fromUtf8("您已经投过票了"));
    EXPECT_EQ(alice.ask("invoke CYnLiveForm openVoteList", "invoked"), "invoked CYnLiveForm openVoteList");
    const QString listPage = "url:/vote/vote-list.html?res_id=3021";
    ASSERT_TRUE(alice.jsUntil(listPage, "$('#poll-list li.poll').length > 0"));
    EXPECT_TRUE(alice.js(listPage, "$('#start-form').prop('hidden')").toBool());
    alice.js(listPage,
             "$('#start-form').prop('hidden', false); $('#start-title').val('mine');"
             "$('.start-option').eq(0).val('a'); $('.start-option').eq(1).val('b');"
             "$('#start-form').submit()");
    ASSERT_TRUE(alice.jsUntil(listPage, "$('#message').text().length > 0"));
    EXPECT_EQ(alice.js(listPage, "$('#message').text()").toString(),
              QString::fromUtf8("只有本课程的老师可以发起投票"));

    // The end: both buttons say so and alice's open vote page shows the
    // final count (her window refreshed it).
    livemgr::http("POST", "/_test/vote/end", QString("{\"poll_id\":%1}").arg(id).toUtf8());
    auto* button = dynamic_cast<CYnVoteButton*>(bob.ui->controlBar->voteButton());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(lctest::pumpUntil([&] { return button->labelTimer()->text() == QString::fromUtf8("已结束"); },
                                  15000));
    EXPECT_TRUE(alice.waitFor(
        [&] {
            return alice.ask("text CYnVoteButton/VoteButtonLabelTimer", "text ")
                .contains(QString::fromUtf8("已结束"));
        },
        15000));
    EXPECT_TRUE(alice.jsUntil(page, "$('#vote-state').text() === '投票已结束'"));

    bob.close();
    unregisterHandle(eIdMain);
}

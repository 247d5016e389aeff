// A chat line's road through the live window, both ways, against the
// stand-in: alice in this process (the real window with the real chat view,
// mention bar and input) and Bob, the course's teacher, as a live_peer
// process of his own. Bob's line with an emoticon and a mention of alice
// shows once in her chat and in her mention bar; her line, sent from the
// input, reaches Bob and comes back once into her own chat; a second line
// within the cool-down is not sent and stays in the edit. A student's
// notice save is refused and leaves the room's notice alone.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebFrame>
#include <QWebPage>

#include "../../live/LiveMgrTestKit.h"
#include "LiveRoomTestKit.h"
#include "YnAtPersonMsg.h"
#include "YnFormRegistry.h"
#include "YnLiveChatImpl.h"
#include "YnLiveForm.h"
#include "YnLiveFormChat.h"
#include "YnLiveFormInput.h"
#include "YnLiveHandle.h"
#include "YnTextEdit.h"

namespace {

// The live_peer driver is the room tests' own.
using liveroom::LivePeer;

QString quoted(const QString& text)
{
    const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

int occurrences(CYnLiveFormChat* chat, const QString& text)
{
    // The page keeps typed spaces as no-break spaces.
    QString body = chat->page()->mainFrame()->evaluateJavaScript("document.body.innerText").toString();
    body.replace(QChar(0x00A0), QLatin1Char(' '));
    return body.count(text);
}

}  // namespace

TEST(LiveFormRoad, ChatLinesBothWaysThroughTheWindow)
{
    lctest::TempHome home;
    ASSERT_TRUE(livemgr::service().isRunning()) << livemgr::service().errorString().toStdString();
    ASSERT_TRUE(livemgr::signIn(10001, home.path()));
    // The name the room knows alice by, as the mention bar looks for it.
    auto login = std::make_shared<_YnUserLogin>();
    login->id = 10001;
    login->name = L"小爱";
    login->nickname = L"小爱";
    CYnCurrentUser::instance().setLogin(login, true);

    auto mgr = std::make_shared<CYnLiveMgr>();
    mgr->setNeighbours(lctest::quietRoomNeighbours(mgr));
    ynInstallLiveService(mgr);
    CYnLiveHandle handle;
    registerHandle(eIdLive, &handle);

    LivePeer bob(10002);
    ASSERT_TRUE(bob.enter(3021)) << bob.lastLines().join('\n').toStdString();

    auto* form = liveroom::openWindowFor(*mgr, 10001, 3021);
    ASSERT_NE(form, nullptr);
    CYnLiveFormUi* ui = form->ui();
    mgr->enterLiveCourse(3021);
    ASSERT_TRUE(form->isVisible());
    ASSERT_TRUE(lctest::pumpUntil([&] { return ui->chatView->isLoaded() && mgr->findUser(10002) != nullptr; },
                                  20000));
    ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("event") && mgr->findUser(10001) != nullptr; }));

    // Bob's line: once in alice's chat, and in her mention bar.
    const QString bobs = QStringLiteral("老师好 [微笑] (@小爱@)");
    bob.send("say " + quoted(bobs));
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return occurrences(ui->chatView, QStringLiteral("老师好")) == 1; }, 15000));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return ui->atPersonMsg->messages().size() == 1 && ui->atPersonMsg->isVisible(); }, 5000));

    // Alice's line from the input: to Bob, and back once into her chat.
    auto* edit = ui->chatInput->findChild<CYnTextEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setPlainText(QStringLiteral("hi teacher"));
    ui->chatInput->sendText();
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    ASSERT_TRUE(bob.waitFor([&] { return bob.chatLines(QStringLiteral("hi teacher")).size() == 1u; }));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return occurrences(ui->chatView, QStringLiteral("hi teacher")) == 1; }, 10000))
        << occurrences(ui->chatView, QStringLiteral("hi teacher")) << " times in "
        << ui->chatView->page()
               ->mainFrame()
               ->evaluateJavaScript("document.body.innerText")
               .toString()
               .toStdString();

    // Within the cool-down: nothing sent, the text stays.
    edit->setPlainText(QStringLiteral("too soon"));
    ui->chatInput->sendText();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("too soon"));
    bob.waitFor([] { return false; }, 800);
    EXPECT_TRUE(bob.chatLines(QStringLiteral("too soon")).empty());

    // A student may not set the room's notice: refused, the notice stays.
    const QString before = ui->chatView->noticeText();
    handle.sendMessage(2, std::wstring(), L"放假通知");
    lctest::pumpFor(1500);
    EXPECT_EQ(ui->chatView->noticeText(), before);

    form->grab().save(lctest::binaryDir() + "/test-shots/live_form_chat.png");

    form->closeForm();
    ASSERT_TRUE(lctest::pumpUntil([&] { return mgr->liveChat() == nullptr; }, 10000));
    // The next room starts with an empty chat and mention bar.
    EXPECT_TRUE(ui->atPersonMsg->messages().isEmpty());

    mgr->setLoginUser(0);
    CYnLiveChatImpl::releasePending();
    ynInstallLiveService(nullptr);
    delete form;
    unregisterHandle(eIdLive);
}

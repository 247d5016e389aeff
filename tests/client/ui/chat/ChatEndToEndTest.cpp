// The chat window of a real signed-in client (this process, as alice)
// against the stand-in service and a second client (an im_peer process with
// its own HOME, as bob): 120 stored messages page in through "查看更多", and
// texts both ways arrive and show once, a send the service refuses is
// marked failed and one resend delivers it once, a pasted picture is
// uploaded and reaches bob once, so does a picture file dropped from
// elsewhere, and after the window is opened anew the text with its emoticon
// and both pictures come back through "查看更多".
#include <gtest/gtest.h>
#include <mycpp/myHandOver.h>

#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <mutex>
#include <thread>

#include "ChatTestUtil.h"
#include "ImPeerProcess.h"
#include "ImTestKit.h"
#include "ServiceProcess.h"
#include "YnCfg.h"
#include "YnChatForm.h"
#include "YnChatHandle.h"
#include "YnChatHtml.h"
#include "YnChatWindowBottomWidget.h"
#include "YnChatWindowCenterWidget.h"
#include "YnChatWindowLeftWidget.h"
#include "YnChatWindowMergeWidget.h"
#include "YnChatWindowPrivate.h"
#include "YnCurrentUser.h"
#include "YnDbMessage.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnHttpMgr.h"
#include "YnImMgr.h"
#include "YnServices.h"

namespace {

constexpr int kAlice = 10001;
constexpr int kBob = 10002;

int countIn(CYNChatWindowCenterWidget* view, const QString& text)
{
    const QString all = chattest::eval(view, "document.getElementById('chatBox').textContent")
                            .toString()
                            .replace(QChar(0xA0), ' ');
    return all.count(text);
}

// The numbers of the stored texts ("stored 007") in the history, top to bottom.
std::vector<int> storedShown(CYNChatWindowCenterWidget* view)
{
    const QString all = chattest::eval(view, "document.getElementById('chatBox').textContent")
                            .toString()
                            .replace(QChar(0xA0), ' ');
    std::vector<int> out;
    QRegularExpression re("stored (\\d{3})");
    for (auto it = re.globalMatch(all); it.hasNext();) out.push_back(it.next().captured(1).toInt());
    return out;
}

TEST(ChatEndToEnd, TwoClientsTalkThroughTheChatWindow)
{
    lctest::ServiceProcess svc({}, 20000);
    ASSERT_TRUE(svc.isRunning());
    QTemporaryDir home;

    // This process signs alice in as the program does.
    CYnDbMgr::instance().openShared((home.path() + "/All Users/db/").toStdWString());
    CYnDbMgr::instance().initGlobalTables();
    CYnHttpMgr::instance().setTest(true);
    CYnHttpMgr::instance().urls().setLoopbackPort(svc.port());
    CYnImMgr& im = CYnImMgr::instance();
    im.installPeers();
    im.setMainFormWait(0);
    im.setLoginStateHandler([](int) {});
    im.setChannel(std::make_shared<CYnImIoImpl>());
    im.setConnection(svc.httpUrl().toStdWString(), std::wstring(), L"LiveClass/3.0 (Linux; chat test)");
    ynInstallImService(std::shared_ptr<IYnImService>(&im, [](IYnImService*) {}));
    CYnChatHandle handle;
    registerHandle(eIdChat, &handle);
    std::atomic<int> ready{0};
    std::shared_ptr<_YnUserLogin> me;
    CYnChatForm* form = nullptr;
    // However the test ends (a failed check returns at once), the window, the
    // handle, the chat environment and the manager's channel and threads go
    // before what they use (this frame's handle, sign-in and folders, the
    // service), while the event loop still runs. A failed check used to leave
    // them to the program's exit, after their objects were gone.
    auto teardown = qScopeGuard([&] {
        delete form;
        form = nullptr;
        unregisterHandle(eIdChat);
        ynClearChatEnv();
        CYnImMgr::instance().logout();
        CYnImMgr::instance().close();
        lctest::pumpUntil([&] { return ready.load() != 0; }, 5000);
        lctest::pumpFor(500);
    });
    std::mutex signedInLock;
    std::shared_ptr<_YnUserLogin> signedIn;
    im.login(L"alice", L"liveclass-demo", [&](const SharedYnBasePtr& record) {
        auto login = std::dynamic_pointer_cast<_YnUserLogin>(record);
        if (!record || record->value != 0 || !login) return;
        // From the messaging thread to the UI thread: the record through a
        // lock, the call through Qt's queue (a hand-over, as the client's own).
        {
            std::lock_guard<std::mutex> guard(signedInLock);
            signedIn = login;
        }
        [[maybe_unused]] mycpp::myHandOver handOver;
        QMetaObject::invokeMethod(qApp, [&] {
            std::shared_ptr<_YnUserLogin> login;
            {
                std::lock_guard<std::mutex> guard(signedInLock);
                login = signedIn;
            }
            me = login;
            CYnCurrentUser::instance().setLogin(login, true);
            CYnHttpMgr::instance().setCookie(login->sessionToken);
            CYnDbMgr::instance().openUserDbAt(login->id, (home.path() + "/db/").toStdWString());
            std::thread([&] {
                CYnImMgr::instance().initUser(kAlice);
                ready = 1;
            }).detach();
        });
    });
    ASSERT_TRUE(lctest::pumpUntil([&] { return ready.load() == 1; }, 30000));

    // 120 stored messages between alice and bob, one a second and taking
    // turns, older than what the service hands out as unread on sign-in (the
    // newest of those marks where the history starts).
    constexpr int kStored = 120;
    const int since = 1400000000;
    for (int i = 0; i < kStored; ++i) {
        auto m = std::make_shared<_YnImIoMessageText>();
        m->id = 500000 + i;
        m->session = 1;
        m->contentType = 1;
        m->fromId = i % 2 ? kBob : kAlice;
        m->toId = i % 2 ? kAlice : kBob;
        m->date = since + i;
        m->text = QString("stored %1").arg(i, 3, 10, QChar('0')).toStdWString();
        CYnDbMessageMgr::instance().addMessage(m);
    }
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush());

    YnChatEnv env;
    env.myUserId = [] { return kAlice; };
    env.myUser = [&]() -> SharedYnUserContactPtr { return me; };
    env.isLogin = [] { return true; };
    env.contact = [](int id) { return CYnImMgr::instance().lookupContact(id); };
    // The program's own folders: alice's picture folder under Documents
    // (this test's HOME), the only place the history shows local pictures
    // from.
    CYnCfg::instance().setUserFolders(kAlice);
    env.pictureFolder = [] { return QString::fromStdWString(CYnCfg::instance().getUserImageFolder()); };
    ASSERT_FALSE(env.pictureFolder().isEmpty());
    ynClearChatEnv();
    ynSetChatEnv(env);

    imtest::PeerProcess bob(svc.port(), "bob", "bob-teacher");
    ASSERT_TRUE(bob.waitFor([&] {
        QApplication::processEvents();
        return bob.hasLine("ready ");
    }));

    // Alice opens the conversation with bob (as a double-click does).
    form = new CYnChatForm(nullptr);
    CYnChatForm::showChatForm();
    SharedIYnDialogPtr bobDialog = im.getDialog(false, kBob);
    ASSERT_TRUE(bobDialog);
    handle.openDialog(bobDialog);
    CYNChatWindowMergeWidget* page = nullptr;
    ASSERT_TRUE(lctest::pumpUntil([&] { return (page = form->body()->findPage(bobDialog)) != nullptr; }));
    ASSERT_TRUE(chattest::waitLoaded(page->history()));
    ASSERT_EQ(form->body()->stack()->currentWidget(), page);

    // "查看更多" pages the stored messages in, 15 at a time, newest first,
    // each once and in order; after the last page the link hides.
    auto linkShown = [&] {
        return chattest::eval(page->history(), "$('.chatCheck').css('display') != 'none'").toBool();
    };
    ASSERT_EQ(im.countHistoryMessages(bobDialog), kStored);
    ASSERT_TRUE(lctest::pumpUntil(linkShown));
    for (int pages = 1; pages <= kStored / 15; ++pages) {
        ASSERT_TRUE(linkShown()) << "page " << pages;
        chattest::eval(page->history(), "document.getElementById('chatMore').click()");
        std::vector<int> expected;
        for (int i = kStored - 15 * pages; i < kStored; ++i) expected.push_back(i);
        ASSERT_TRUE(lctest::pumpUntil([&] { return storedShown(page->history()).size() >= expected.size(); }))
            << "page " << pages;
        lctest::pumpFor(50);
        ASSERT_EQ(storedShown(page->history()), expected) << "page " << pages;
    }
    EXPECT_FALSE(linkShown());

    // Alice writes (emoticon, a mention, a link); bob gets it once.
    const QString hello = "Hello [爱心] @bob see http://example.com/x";
    page->sendText(hello);
    ASSERT_TRUE(bob.waitFor([&] {
        QApplication::processEvents();
        for (const auto& r : bob.received())
            if (r.text == hello) return true;
        return false;
    }));
    int copies = 0;
    for (const auto& r : bob.received()) copies += r.text == hello;
    EXPECT_EQ(copies, 1);

    // Bob answers; the answer shows once in alice's history.
    bob.sendText(false, kAlice, "Answer from bob");
    ASSERT_TRUE(lctest::pumpUntil([&] { return countIn(page->history(), "Answer from bob") == 1; }, 20000));
    lctest::pumpFor(300);
    EXPECT_EQ(countIn(page->history(), "Answer from bob"), 1);
    EXPECT_EQ(countIn(page->history(), "Hello"), 1);

    // The service refuses alice's next send: the entry is marked failed and
    // bob gets nothing; one click on the mark sends it again, bob gets it
    // once and the mark goes.
    auto bobCopies = [&](const QString& text) {
        int n = 0;
        for (const auto& r : bob.received()) n += r.text == text;
        return n;
    };
    auto failedMarks = [&] {
        return chattest::eval(page->history(), "document.querySelectorAll('.chatError').length").toInt();
    };
    imtest::http(
        svc.port(), "POST", "/_test/im/ack",
        QJsonDocument(QJsonObject{{"event", "sendMessage"},
                                  {"user", kAlice},
                                  {"args", QJsonArray{QJsonObject{{"status", 1},
                                                                  {"messages", "refused by the test"},
                                                                  {"data", QJsonObject()}}}}})
            .toJson());
    const QString refused = "Refused once, then sent";
    page->sendText(refused);
    ASSERT_TRUE(lctest::pumpUntil([&] { return failedMarks() == 1; }, 20000));
    lctest::pumpFor(300);
    EXPECT_EQ(bobCopies(refused), 0);
    chattest::eval(page->history(), "document.querySelector('.chatError').click()");
    ASSERT_TRUE(bob.waitFor([&] {
        QApplication::processEvents();
        return bobCopies(refused) >= 1;
    }));
    ASSERT_TRUE(lctest::pumpUntil([&] { return failedMarks() == 0; }, 20000));
    lctest::pumpFor(500);
    EXPECT_EQ(bobCopies(refused), 1);
    EXPECT_EQ(countIn(page->history(), refused), 1);

    // A picture pasted into the input: uploaded to the service, bob gets one
    // picture message with the service's address of it, and alice's page
    // shows her local copy without a failed mark.
    auto bobPictures = [&] {
        std::vector<QString> urls;
        for (const auto& r : bob.received())
            if (!r.url.isEmpty()) urls.push_back(r.url);
        return urls;
    };
    const char* kPictures =
        "Array.prototype.filter.call(document.querySelectorAll('#chatBox img[builtin=\"0\"]'),"
        "function(i){return i.src.indexOf('file:')==0;}).length";
    QImage pasted(24, 16, QImage::Format_RGB32);
    pasted.fill(Qt::blue);
    QApplication::clipboard()->setImage(pasted);
    page->pasteClipboard();
    ASSERT_TRUE(bob.waitFor([&] {
        QApplication::processEvents();
        return !bobPictures().empty();
    }));
    EXPECT_TRUE(bobPictures()[0].startsWith(svc.httpUrl() + "/upload/")) << bobPictures()[0].toStdString();
    ASSERT_TRUE(lctest::pumpUntil([&] { return chattest::eval(page->history(), kPictures).toInt() == 1; }));
    lctest::pumpFor(500);
    EXPECT_EQ(bobPictures().size(), 1u);
    EXPECT_EQ(failedMarks(), 0);

    // A picture file dropped on the input from outside the picture folder:
    // bob gets it once, and alice's history shows it (a copy in her picture
    // folder), not an empty picture.
    const QString dropped = home.path() + "/dropped.png";
    QImage droppedImage(20, 12, QImage::Format_RGB32);
    droppedImage.fill(Qt::red);
    ASSERT_TRUE(droppedImage.save(dropped));
    Q_EMIT page->input()->signalSendPicture(dropped);
    ASSERT_TRUE(bob.waitFor([&] {
        QApplication::processEvents();
        return bobPictures().size() >= 2;
    }));
    ASSERT_TRUE(lctest::pumpUntil([&] { return chattest::eval(page->history(), kPictures).toInt() == 2; }));
    lctest::pumpFor(500);
    EXPECT_EQ(bobPictures().size(), 2u);
    EXPECT_EQ(failedMarks(), 0);
    EXPECT_EQ(
        chattest::eval(page->history(), "document.querySelectorAll('#chatBox img[builtin=\"0\"]').length")
            .toInt(),
        2);

    // The window opened anew (as after a restart) shows the conversation
    // from the database: "查看更多" brings every stored message back once,
    // the text with its emoticon picture and the pasted picture among them.
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush());
    im.closeAllDialogs();  // as closing the window does
    lctest::pumpFor(200);
    delete form;
    lctest::pumpFor(200);
    form = new CYnChatForm(nullptr);
    CYnChatForm::showChatForm();
    handle.openDialog(bobDialog);
    ASSERT_TRUE(lctest::pumpUntil([&] { return (page = form->body()->findPage(bobDialog)) != nullptr; }));
    ASSERT_TRUE(chattest::waitLoaded(page->history()));
    for (int clicks = 0; clicks < 12 && lctest::pumpUntil(linkShown, 3000); ++clicks) {
        const int before = chattest::eval(page->history(), "$('#chatBox .Message').length").toInt();
        chattest::eval(page->history(), "document.getElementById('chatMore').click()");
        lctest::pumpUntil([&] {
            return chattest::eval(page->history(), "$('#chatBox .Message').length").toInt() > before;
        });
    }
    EXPECT_FALSE(linkShown());
    std::vector<int> all;
    for (int i = 0; i < kStored; ++i) all.push_back(i);
    EXPECT_EQ(storedShown(page->history()), all);
    EXPECT_EQ(countIn(page->history(), "Hello"), 1);
    EXPECT_EQ(chattest::eval(page->history(),
                             "document.querySelectorAll('#chatBox img.emotion[builtin=\"1\"]').length")
                  .toInt(),
              1);  // [爱心]
    EXPECT_TRUE(lctest::pumpUntil([&] { return chattest::eval(page->history(), kPictures).toInt() == 2; }));
    // The exit step (the guard above): the manager lets its channel and threads
    // go while the event loop still runs.
}

}  // namespace

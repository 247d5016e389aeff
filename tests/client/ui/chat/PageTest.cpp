// A conversation page: sending, maintenance commands, the bridge slots and
// the troop member actions.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "ChatTestUtil.h"
#include "YnAvatarPaint.h"
#include "YnChatHtml.h"
#include "YnChatWindowBottomWidget.h"
#include "YnChatWindowMergeWidget.h"
#include "YnChatWindowPrivate.h"
#include "YnChatWindowRightWidget.h"
#include "YnControls.h"

using namespace chattest;

namespace {

// Drives a conversation page through its public calls and checks what comes out at the other end.
// A test sets up a contact or troop, obtains a loaded page from page(), calls a slot or emits a
// signal, then reads what Env and Handles recorded or what the history document shows. The
// recordings add up over a test, so loops either clear them or keep a running count. Troop members
// have to be attached to the troop before the page is built on it.
class PageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object registered under id 7 is the same one the tests open pages on, so a lookup by
        // id and the page share one contact and its messages.
        env.contacts[7] = peer;
        window.resize(900, 600);
        body = new CYNChatWindowPrivate(&window);
    }
    // EXPECT is used for the wait because a fatal ASSERT needs a function returning void. The
    // caller owns the page; as a local of the test body it is destroyed before the fixture's
    // window and recorders.
    std::unique_ptr<CYNChatWindowMergeWidget> page(const SharedIYnDialogPtr& dialog)
    {
        auto p = std::make_unique<CYNChatWindowMergeWidget>(dialog, body, nullptr);
        p->setDialog(dialog);
        EXPECT_TRUE(waitLoaded(p->history()));
        return p;
    }
    int entryCount(CYNChatWindowMergeWidget* p) { return entries(p->history()).size(); }
    // Reads the newest entry straight from the document. The no-break spaces become plain ones so
    // that expected texts can be written with ordinary blanks.
    QString lastText(CYNChatWindowMergeWidget* p)
    {
        // Blanks of message text are kept as no-break spaces.
        return eval(p->history(), "document.getElementById('chatBox').lastChild.textContent")
            .toString()
            .replace(QChar(0xA0), ' ');
    }

    // Members are destroyed in reverse order, so env and handles outlive the window declared below
    // them. Keep them first.
    Env env;
    Handles handles;
    SharedYnUserContactPtr peer = contact(7, L"peer");
    QWidget window;
    CYNChatWindowPrivate* body = nullptr;
};

// The two calls run back to back, normally within one second, so an id made from the clock's
// seconds alone would come out equal for both.
TEST_F(PageTest, TwoSendsInOneSecondKeepTwoIds)
{
    auto p = page(peer);
    p->sendText("one");
    p->sendText("two");
    ASSERT_EQ(handles.chat.sends.size(), 2u);
    EXPECT_NE(handles.chat.sends[0].messageId, handles.chat.sends[1].messageId);
    EXPECT_EQ(handles.chat.sends[1].text, L"two");
    EXPECT_EQ(handles.chat.sends[0].destId, 7);
    EXPECT_FALSE(handles.chat.sends[0].isTroop);
}

TEST_F(PageTest, MaintenanceCommandsNeedTheDebugSwitch)
{
    auto t = troop(55, L"t");
    auto p = page(t);
    // Blanks matter differently by place: one in front of "[@GroupQuery all]" makes it a message,
    // while two behind "[@ShowGUID]" leave it a command.
    struct Case
    {
        QString text;
        bool troopPage;
        QString echo;  // empty: sent as a message
        // "add" and "remove" select the chat handle's lists; other text must equal the one call
        // recorded by the im handle. Empty means that no call is compared.
        std::string call;
    } cases[] = {
        {"[@GroupAddMember 55 9", true, "addGroupMember 55 9", "add"},
        {"[@GroupAddMember 55 9 ", true, "", ""},  // four parts: a message
        {"[@GroupRemoveMember 55 3", true, "removeGroupMember 55 3", "remove"},
        {"[@GroupQuery all]", true, "groups", ""},
        {" [@GroupQuery all]", true, "", ""},
        {"[@GroupQueryMember 55", true, "members of 55", ""},
        {"[@ShowGUID]  ", true, "UID=55", ""},
        {"[@refreshgroup]", true, "强制刷新群列表", "refreshTroops"},
        {"[@refreshmember]", true, "强制刷新群成员列表", "refreshTroopMembers 55"},
        {"[@showuser 7", true, "user 7", ""},
    };
    // With the switch off, the ten texts must go out as ordinary messages, including those that
    // are commands with it on.
    for (bool debug : {false, true}) {
        env.debug = debug;
        for (const Case& c : cases) {
            // One page and one set of recorders serve all twenty passes, so leftovers of the
            // previous text would spoil the counts below.
            handles.chat.sends.clear();
            handles.chat.added.clear();
            handles.chat.removed.clear();
            handles.im.calls.clear();
            p->sendText(c.text);
            // For "[@GroupQuery all]" this is false in the first round, expecting 1 send, and true
            // in the second, expecting 0 sends and the echo "groups" in the history.
            const bool command = debug && !c.echo.isEmpty();
            EXPECT_EQ(handles.chat.sends.size(), command ? 0u : 1u)
                << c.text.toStdString() << " debug " << debug;
            if (command) {
                // Comparing the end alone leaves room for whatever the entry shows ahead of the
                // echo.
                EXPECT_TRUE(lastText(p.get()).endsWith(c.echo)) << c.text.toStdString();
                if (c.call == "add")
                    EXPECT_EQ(handles.chat.added, (std::vector<std::pair<int, int>>{{55, 9}}));
                if (c.call == "remove")
                    EXPECT_EQ(handles.chat.removed, (std::vector<std::pair<int, int>>{{55, 3}}));
                if (c.call != "add" && c.call != "remove" && !c.call.empty())
                    EXPECT_EQ(handles.im.calls, std::vector<std::string>{c.call});
            }
        }
    }
    // On a contact's page "[@ShowGUID]" is a message and "[@refreshmember]"
    // only explains itself.
    auto q = page(peer);
    handles.chat.sends.clear();
    handles.im.calls.clear();
    // The debug switch is still on from the second round, so it is the contact page that turns
    // this text into a message. The one send counted below belongs to it.
    q->sendText("[@ShowGUID]");
    q->sendText("[@refreshmember]");
    EXPECT_EQ(handles.chat.sends.size(), 1u);
    EXPECT_TRUE(handles.im.calls.empty());
    EXPECT_TRUE(lastText(q.get()).endsWith("强制刷新群成员列表无效，当前聊天框不是群聊天框"));
}

TEST_F(PageTest, MutedMemberCannotSendAndOwnMuteDisablesInput)
{
    auto t = troop(55, L"t");
    // The last two arguments are role and mute: -1 is muted, 0 is not.
    auto me = member(55, 1, env.contacts[kMe], 0, -1);
    t->memberHead = std::make_shared<_IMTroopMemberHead>();
    t->memberHead->members->push_back(me);
    auto p = page(t);
    p->setTroopMembers(*t->memberHead->members);
    EXPECT_FALSE(p->input()->isEnabled());
    const int before = entryCount(p.get());
    // Calling sendText directly goes past the disabled input, so the page itself has to refuse.
    // The unchanged entry count shows that no trace of the text is left in the history either.
    p->sendText("hello");
    EXPECT_TRUE(handles.chat.sends.empty());
    EXPECT_EQ(entryCount(p.get()), before);
    // A fresh object with the same troop and member ids, as an update would bring it; the page
    // must match it to the member it holds and enable the input again.
    auto unmuted = member(55, 1, env.contacts[kMe], 0, 0);
    p->updateTroopMember(unmuted);
    EXPECT_TRUE(p->input()->isEnabled());
}

TEST_F(PageTest, BridgeSlotsCheckWhatThePageHandsThem)
{
    auto p = page(peer);
    // Web addresses only.
    for (const char* url :
         {"javascript:alert(1)", "file:///etc/passwd", "ftp://x/y", "/relative", "data:text/html,x"})
        p->openUrl(url);
    EXPECT_TRUE(env.opened.empty());
    p->openUrl("https://example.com/a?b=c");
    ASSERT_EQ(env.opened.size(), 1u);
    // Pictures inside the picture folders only, the viewer by absolute path.
    const QString inside = QFileInfo(env.pictures.path()).canonicalFilePath() + "/x.png";
    QImage(2, 2, QImage::Format_RGB32).save(inside);
    p->previewImg("file:///etc/passwd");
    p->previewImg("qrc:/resources/template/img/loading.gif");
    EXPECT_TRUE(env.started.empty());
    p->previewImg(QUrl::fromLocalFile(inside).toString());
    ASSERT_EQ(env.started.size(), 1u);
    EXPECT_EQ(env.started[0],
              QStringList({"/bin/true", "/bin/true", QUrl::fromLocalFile(inside).toString()}));
    // Ids are decimal numbers only.
    EXPECT_EQ(ynChatBridgeId("42"), 42);
    // Signs, blanks, hex and exponents give 0, and so do numbers beyond int: 2147483648 is one
    // more than the largest 32-bit value.
    for (const char* bad : {"", "-1", "+5", "0x10", " 4", "4 ", "1e3", "12345678901", "2147483648"})
        EXPECT_EQ(ynChatBridgeId(bad), 0) << bad;
    // Resending sends the held message again under its own id.
    peer->getMessages()->insert(1700000000, text(kMe, 7, L"again", 1700000000));
    p->resendMsg("1700000000");
    // No message is held under this id, so the call adds nothing and the count stays at one.
    p->resendMsg("1700000001");
    ASSERT_EQ(handles.chat.sends.size(), 1u);
    EXPECT_EQ(handles.chat.sends[0].messageId, 1700000000);
    EXPECT_EQ(handles.chat.sends[0].text, L"again");
}

// A page that opens on a backlog of unread texts shows the newest 200 (the
// order of the history: date, then id, whatever order they came in) and
// its history goes on below the oldest of them; a page that shows messages
// already takes every one of a later batch.
TEST_F(PageTest, ABacklogOpensOnItsNewestTexts)
{
    // Reads are held back: each request waits in the list until the test calls its done, which
    // lets messages arrive while a read is still open.
    handles.chat.deferReads = true;
    auto& reads = handles.chat.reads;
    auto p = page(peer);
    ASSERT_EQ(reads.size(), 1u);  // the link, checked once the page loaded
    std::vector<SharedYnImIoMessageItemPtr> unread;
    // Integer division sets the dates: u0 to u299 share the first second, u900 to u999 the fourth.
    // Ids run from 5000 to 5999.
    for (int n = 0; n < 1000; ++n) {
        // 300 to a second; the last two came the other way round.
        auto m = text(7, kMe, L"u" + std::to_wstring(n), 1700000000 + n / 300);
        m->id = 5000 + n;
        unread.push_back(m);
    }
    std::swap(unread[998], unread[999]);
    p->insertMessages(unread);
    // The history takes a batch in over several turns of the event loop, so its texts can be
    // compared only once it has caught up.
    ASSERT_TRUE(lctest::pumpUntil([&] { return !p->history()->isBehind(); }, 60000));
    QStringList want;
    for (int n = 800; n < 1000; ++n) want << QString("u%1").arg(n);
    // The expected list is swapped like the input: u999 arrived ahead of u998 in the same second
    // and is shown ahead of it.
    want.swapItemsAt(198, 199);
    EXPECT_EQ(shownTexts(p->history()), want);
    // The check under way when the page was told asks again, below u800.
    reads[0].done(YnHistoryPage{{}, true});
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].read.limit, 0);
    // 800 / 300 is 2, so the date is 1700000002. The texts u600 to u899 share that second, which
    // is why the id 5800 is needed to mark the exact place.
    EXPECT_EQ(reads[1].read.beforeDate, 1700000000 + 800 / 300);
    EXPECT_EQ(reads[1].read.beforeId, 5800);
    reads[1].done(YnHistoryPage{{}, true});
    // Asking for older messages starts from the same oldest shown text, u800, now with a limit of
    // 15.
    p->insertModeMessage();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[2].read.limit, 15);
    EXPECT_EQ(reads[2].read.beforeId, 5800);

    std::vector<SharedYnImIoMessageItemPtr> more;
    for (int n = 1000; n < 1300; ++n) {
        auto m = text(7, kMe, L"u" + std::to_wstring(n), 1700000010);
        m->id = 5000 + n;
        more.push_back(m);
    }
    p->insertMessages(more);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !p->history()->isBehind(); }, 60000));
    // The 200 shown before plus the 300 new ones: the cut to 200 must not apply again, although
    // this batch is larger than that.
    EXPECT_EQ(shownTexts(p->history()).size(), 500);
}

TEST_F(PageTest, ProfileCardsOpenThroughTheCardOpeners)
{
    std::vector<std::pair<int, int>> cards;
    YnCardOpeners openers;
    openers.user = [&cards](int mode, int userId) { cards.push_back({mode, userId}); };
    openers.myUserId = [] { return kMe; };
    setCardOpeners(openers);
    auto p = page(peer);
    p->previewUserCard(QString::number(kMe));
    p->previewUserCard("7");
    p->previewUserCard("x7");
    // The user opener holds a reference to the local list, so the openers must be taken back
    // before the test ends. Avoid a fatal assertion above this line, as it would skip the reset.
    setCardOpeners(YnCardOpeners());
    // Mode 1 goes with the own id and mode 0 with somebody else's; "x7" is no id and opens
    // nothing.
    EXPECT_EQ(cards, (std::vector<std::pair<int, int>>{{1, kMe}, {0, 7}}));
}

TEST_F(PageTest, PastedAndChosenPicturesAreCopiesNamedByGuid)
{
    auto p = page(peer);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    p->pasteClipboard();
    ASSERT_EQ(handles.chat.sends.size(), 1u);
    // A picture message carries the path of its file as text, so the copy can be inspected from
    // the recorded send.
    const QFileInfo pasted(QString::fromStdWString(handles.chat.sends[0].text));
    EXPECT_EQ(pasted.suffix(), "jpg");
    EXPECT_EQ(pasted.dir().path(), env.pictures.path() + "/images");
    // The copy must not be readable by group or others, nor writable by the group.
    EXPECT_EQ(pasted.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
    // A chosen .jpeg keeps its extension.
    env.openName = env.pictures.path() + "/chosen.jpeg";
    image.save(env.openName, "JPG");
    p->choosePicture();
    ASSERT_EQ(handles.chat.sends.size(), 2u);
    EXPECT_EQ(QFileInfo(QString::fromStdWString(handles.chat.sends[1].text)).suffix(), "jpeg");
    EXPECT_TRUE(handles.chat.sends[1].picture);
    // Other text is pasted into the input.
    QApplication::clipboard()->setText("just words");
    p->pasteClipboard();
    EXPECT_EQ(handles.chat.sends.size(), 2u);
    EXPECT_TRUE(p->input()->textEdit()->toPlainText().contains("just words"));
}

// A picture file from outside the picture folders (dropped on the input,
// named on the clipboard by address or by path, chosen) goes out as a copy
// in the user's picture folder, and the sender's own history shows it.
TEST_F(PageTest, PictureFilesFromElsewhereAreSentAsCopies)
{
    // The history shows local pictures of the picture folder only, as in
    // the program; the source lies outside it.
    setChatHtmlPictureFolders({env.pictures.path() + "/images"});
    QTemporaryDir outside;
    auto p = page(peer);
    struct Case
    {
        const char* how;
        QString file;
    } cases[] = {
        {"drop", "dropped.png"},
        {"clipboard url", "named.jpg"},
        {"clipboard path", "path.jpeg"},
        {"chosen", "chosen.bmp"},
        {"drop", "noext"},
    };
    // The sends are not cleared between rows, so this count grows by one with each picture and
    // still holds for the last check.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        const QString source = outside.path() + "/" + c.file;
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        // Without an extension Qt cannot tell the format from the name, so it is given here. The
        // copy is then expected to be called .png, which has to come from the content.
        ASSERT_TRUE(image.save(source, c.file == QLatin1String("noext") ? "PNG" : nullptr)) << c.how;
        const QString how = c.how;
        // Stands in for a real drop by raising the signal of the input directly.
        if (how == "drop") Q_EMIT p->input()->signalSendPicture(source);
        if (how == "clipboard url")
            QApplication::clipboard()->setText(QUrl::fromLocalFile(source).toString());
        if (how == "clipboard path") QApplication::clipboard()->setText(source);
        if (how.startsWith("clipboard")) p->pasteClipboard();
        if (how == "chosen") {
            env.openName = source;
            p->choosePicture();
        }
        ASSERT_EQ(handles.chat.sends.size(), ++sent) << c.how << " " << c.file.toStdString();
        const QFileInfo copy(QString::fromStdWString(handles.chat.sends.back().text));
        EXPECT_TRUE(handles.chat.sends.back().picture);
        EXPECT_EQ(copy.dir().path(), env.pictures.path() + "/images") << c.how;
        EXPECT_TRUE(copy.isFile()) << c.how;
        EXPECT_NE(copy.absoluteFilePath(), source) << c.how;
        EXPECT_EQ(copy.suffix(),
                  c.file == QLatin1String("noext") ? QString("png") : QFileInfo(source).suffix())
            << c.how;
        EXPECT_EQ(copy.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
        EXPECT_TRUE(QFile::exists(source)) << "the source stays";
        // The own history shows the copy, not an empty picture.
        const QString src =
            eval(p->history(),
                 "var i = document.getElementById('chatBox').lastChild.querySelector('img.emotion');"
                 "i ? i.getAttribute('src') : ''")
                .toString();
        // The canonical path is compared because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QUrl(src).toLocalFile(), copy.canonicalFilePath()) << c.how << " src " << src.toStdString();
    }
    // Not a picture: nothing goes out.
    const QString text = outside.path() + "/words.png";
    // The name says .png but the bytes are plain text, so the extension alone must not be enough
    // to send it.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    Q_EMIT p->input()->signalSendPicture(text);
    EXPECT_EQ(handles.chat.sends.size(), sent);
}

// The member menu by own role, the member's role and mute, tempChat and
// friendship: the entries offered and what each does.
TEST_F(PageTest, MemberMenuTable)
{
    const int kOwner = 2, kManager = 1, kMember = 0;
    struct Case
    {
        int myRole;
        int targetRole;  // -1: the target is me
        int forbid;
        int tempChat;
        bool isFriend;
        // Labels in menu order. A muted member gets "解禁发言" in place of "禁言", and no "设为管理员". With
        // tempChat 1, the friend's row keeps "发送消息" and the stranger's row lacks it.
        QStringList entries;
    } cases[] = {
        {kOwner, kMember, -1, 0, true, {"发送消息", "查看资料", "解禁发言", "拒绝接收私聊消息", "请出群"}},
        {kOwner,
         kMember,
         0,
         0,
         true,
         {"发送消息", "查看资料", "设为管理员", "禁言", "拒绝接收私聊消息", "请出群"}},
        {kOwner, kManager, 0, 0, true, {"发送消息", "查看资料", "取消管理员", "拒绝接收私聊消息", "请出群"}},
        {kManager, kManager, 0, 0, true, {"发送消息", "查看资料", "拒绝接收私聊消息"}},
        {kManager, kMember, 0, 1, false, {"查看资料", "禁言", "拒绝接收私聊消息", "请出群"}},
        {kMember, kMember, 0, 1, true, {"发送消息", "查看资料", "拒绝接收私聊消息"}},
        {kMember, -1, 0, 0, true, {"查看资料"}},
        {kOwner, -1, 0, 0, true, {"查看资料"}},
    };
    for (const Case& c : cases) {
        auto t = troop(55, L"t");
        t->tempChat = c.tempChat;
        t->memberHead = std::make_shared<_IMTroopMemberHead>();
        auto mine = member(55, 1, env.contacts[kMe], c.myRole);
        t->memberHead->members->push_back(mine);
        // Gives the troop an owner when the own role is a lower one.
        if (c.myRole != kOwner) t->memberHead->members->push_back(member(55, 3, contact(3, L"boss"), kOwner));
        // With targetRole -1 the target stays the own entry, whose menu offers nothing but the
        // profile, even to the owner.
        SharedIMTroopMemberPtr target = mine;
        if (c.targetRole >= 0) {
            target = member(55, 2, contact(8, L"other", 1, c.isFriend), c.targetRole, c.forbid);
            t->memberHead->members->push_back(target);
        }
        auto p = page(t);
        std::unique_ptr<CYnCustomMenu> menu(p->buildMemberMenu(target));
        ASSERT_TRUE(menu);
        QStringList labels;
        for (QAction* a : menu->actions()) labels << a->text();
        EXPECT_EQ(labels, c.entries) << "my role " << c.myRole << " target " << c.targetRole << " forbid "
                                     << c.forbid;
    }
}

TEST_F(PageTest, MemberMenuActionsGoThroughTheHandle)
{
    auto t = troop(55, L"t");
    t->memberHead = std::make_shared<_IMTroopMemberHead>();
    t->memberHead->members->push_back(member(55, 1, env.contacts[kMe], 2));
    auto other = member(55, 2, contact(8, L"other"), 0, 0);
    t->memberHead->members->push_back(other);
    auto p = page(t);
    // Builds a new menu for each action. A label that is not offered triggers nothing and raises
    // no failure here, so the counts below have to catch it.
    auto run = [&](const QString& label) {
        std::unique_ptr<CYnCustomMenu> menu(p->buildMemberMenu(other));
        for (QAction* a : menu->actions())
            if (a->text() == label) a->trigger();
    };
    run("禁言");  // no question
    env.answer = false;
    run("设为管理员");  // declined: nothing
    env.answer = true;
    run("设为管理员");
    run("请出群");
    run("拒绝接收私聊消息");
    ASSERT_EQ(handles.chat.memberUpdates.size(), 2u);
    EXPECT_EQ(handles.chat.memberUpdates[0].forbid, -1);
    // -9999 marks a field the update leaves alone: muting sets forbid and not the role, while the
    // promotion below does the reverse.
    EXPECT_EQ(handles.chat.memberUpdates[0].role, -9999);
    EXPECT_EQ(handles.chat.memberUpdates[1].forbid, -9999);
    EXPECT_EQ(handles.chat.memberUpdates[1].role, 1);
    // Removal names the troop and the member's own id 2, not the contact id 8 that the question
    // shows.
    EXPECT_EQ(handles.chat.removed, (std::vector<std::pair<int, int>>{{55, 2}}));
    // Two questions for the promotion, the declined one included, and one for the removal. Muting
    // and refusing private messages ask nothing.
    ASSERT_EQ(env.questions.size(), 3u);
    EXPECT_EQ(env.questions[2], "确定要把'other(8)'请出群吗？");
    ASSERT_EQ(handles.chat.refused.size(), 1u);
    EXPECT_TRUE(handles.chat.refused[0]->isRefuse());
}

}  // namespace

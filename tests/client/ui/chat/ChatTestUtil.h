/*
 * Stands in for everything around the chat window, so a test can drive it and then read plain
 * vectors of what it asked for. Env installs lambdas into the process-wide chat seams and contact
 * lookup; they read its fields at each call, so a test steers the window by changing a field
 * midway. Handles registers the recording handles, and the builders make the contacts, troops and
 * messages fed in. Env has to outlive every window that uses it. The page helpers pump the event
 * loop before they read the page.
 */
#pragma once
// Fixtures of the chat window tests: a recording chat handle and IM handle,
// contacts and troops, the seam table of a signed-in user, and small helpers
// to drive the history page.
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebView>
#include <memory>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "YnChatEnv.h"
#include "YnChatHtml.h"
#include "YnChatWindowCenterWidget.h"
#include "YnDbPeers.h"
#include "YnEmojiTable.h"
#include "YnFormRegistry.h"
#include "YnHandleStubs.h"
#include "YnHandles.h"
#include "YnImRecords.h"

namespace chattest {

constexpr int kMe = 1000;

struct ChatHandle : public lctest::ChatHandleStub
{
    // One list holds text and picture sends, so their relative order can be checked; for a
    // picture, text holds the file path.
    struct Send
    {
        int messageId;
        int destId;
        std::wstring text;
        bool isTroop;
        bool picture;
    };
    std::vector<Send> sends;
    std::vector<SharedIYnDialogPtr> opened, closed;
    int closedAll = 0;
    int historyCount = 0;
    std::vector<std::vector<SharedYnImIoMessageItemPtr>> pages;  // handed out in order
    struct MemberCall
    {
        int groupId, memberId;
        std::wstring nick;
        int forbid, role;
    };
    std::vector<MemberCall> memberUpdates;
    std::vector<std::pair<int, int>> removed, added;
    std::vector<SharedYnUserContactPtr> refused;
    std::vector<int> values;

    void setValue(int key, const CYnValue& value) override
    {
        // Other keys are dropped, so the size of values is not the number of setValue calls.
        if (key == 0) values.push_back(value.toInt());
    }
    int countHistoryMessages(const SharedIYnDialogPtr&) override { return historyCount; }
    void sendImageMessage(int messageId, int destId, const std::wstring& path, bool isTroop) override
    {
        sends.push_back({messageId, destId, path, isTroop, true});
    }
    void sendTextMessage(int messageId, int destId, const std::wstring& text, bool isTroop) override
    {
        sends.push_back({messageId, destId, text, isTroop, false});
    }
    void openDialog(const SharedIYnDialogPtr& dialog) override { opened.push_back(dialog); }
    void closeDialog(const SharedIYnDialogPtr& dialog) override { closed.push_back(dialog); }
    void closeAllDialogs() override { ++closedAll; }
    // Hands out one page per call. With historyCount 5 and pages of 3 and 2 messages, the first
    // call returns 3 and leaves the count at 5, the second returns 2 and sets it to 0, and a third
    // returns 0 without touching out.
    int loadHistoryMessages(Messages& out, const SharedIYnDialogPtr&) override
    {
        if (pages.empty()) return 0;
        out = pages.front();
        pages.erase(pages.begin());
        // The count is not lowered page by page: it keeps the test's value while a page is left
        // and drops to 0 with the last one.
        historyCount = pages.empty() ? 0 : historyCount;
        return static_cast<int>(out.size());
    }
    // Reads of the stored history: answered at once through slots 23 and 4,
    // or, with deferReads, kept until the test answers them.
    struct Read
    {
        YnHistoryRead read;
        YnHistoryDone done;
        std::function<void()> stalled;
    };
    // Setting this back to false affects later reads only; those already kept still wait for the
    // test to call their done or stalled.
    bool deferReads = false;
    std::vector<Read> reads;
    void readHistoryThen(const SharedIYnDialogPtr& dialog, const YnHistoryRead& read,
                         const YnHistoryDone& done, const std::function<void()>& stalled) override
    {
        if (!deferReads) {
            lctest::ChatHandleStub::readHistoryThen(dialog, read, done, stalled);
            return;
        }
        // Stored by value, because the references end with this call while the test answers later.
        reads.push_back({read, done, stalled});
    }
    int addGroupMember(int groupId, int userId) override
    {
        added.push_back({groupId, userId});
        return 1;
    }
    int removeGroupMember(int groupId, int memberId) override
    {
        removed.push_back({groupId, memberId});
        return 1;
    }
    int updateGroupMember(int groupId, int memberId, const std::wstring& nick, int forbid, int role) override
    {
        memberUpdates.push_back({groupId, memberId, nick, forbid, role});
        return 1;
    }
    void setRefuse(const SharedYnUserContactPtr& contact) override { refused.push_back(contact); }
};

// All four calls share one log, so a test can check their order; refreshing the members of troop 5
// adds "refreshTroopMembers 5".
struct ImHandle : public IYnImHandle
{
    std::vector<std::string> calls;
    void refreshTroops() override { calls.push_back("refreshTroops"); }
    void refreshTroopMembers(int troopId) override
    {
        calls.push_back("refreshTroopMembers " + std::to_string(troopId));
    }
    void clearTroops() override { calls.push_back("clearTroops"); }
    void clearTroopMembers() override { calls.push_back("clearTroopMembers"); }
};

inline SharedYnUserContactPtr contact(int id, const std::wstring& name, int online = 1, bool isFriend = true)
{
    auto c = std::make_shared<_YnUserContact>();
    c->id = id;
    c->username = name;
    c->online = online;
    // A friend is one in the friend list (group -1).
    if (isFriend) c->groupIds = {-1};
    return c;
}

// user must not be null, as its id is read here. memberId identifies the membership and is
// separate from the user's own id.
inline SharedIMTroopMemberPtr member(int troopId, int memberId, const SharedYnUserContactPtr& user, int role,
                                     int forbid = 0)
{
    auto m = std::make_shared<_IMTroopMember>();
    m->id = memberId;
    m->groupId = troopId;
    m->userId = user->id;
    m->role = role;
    m->forbid = forbid;
    m->contact = user;
    return m;
}

inline std::shared_ptr<_IMTroop> troop(int id, const std::wstring& name)
{
    auto t = std::make_shared<_IMTroop>();
    t->id = id;
    t->name = name;
    t->createTime = 1700000000;
    return t;
}

inline std::shared_ptr<_YnImIoMessageText> text(int from, int to, const std::wstring& body, int date)
{
    auto m = std::make_shared<_YnImIoMessageText>();
    m->contentType = 1;
    m->fromId = from;
    m->toId = to;
    m->text = body;
    m->date = date;
    return m;
}

// The seam table of user kMe signed in; contacts known by id.
struct Env
{
    // Declared first and so destroyed last: the folder is still there while the destructor takes
    // the seams down.
    QTemporaryDir pictures;
    std::map<int, SharedYnUserContactPtr> contacts;
    bool login = true;
    bool debug = false;
    int sendType = 0;
    int shotType = 0;
    std::vector<QUrl> opened;
    std::vector<QStringList> started;
    QString saveName;
    QStringList saveDirs;  // where each save dialog started
    QString openName;
    bool answer = true;
    std::vector<QString> questions;
    int invites = 0;

    // The lambdas capture this, so an Env must stay where it was built; a copy would leave them
    // reading the first object.
    Env()
    {
        ynClearChatEnv();
        chatenv::resetMessageIds();
        contacts[kMe] = contact(kMe, L"me");
        // The canonical form resolves symbolic links in the temporary path. The picture folder
        // given below lies inside this one.
        setChatHtmlPictureFolders({QDir(pictures.path()).canonicalPath()});
        CYnDbPeers::instance().signedInUserId = [] { return kMe; };
        // An unknown id gets a made-up contact: 42 yields an online friend named "user42". It is
        // built anew on each call and not added to contacts, so two lookups return different
        // pointers.
        CYnDbPeers::instance().getContact = [this](int id) {
            auto it = contacts.find(id);
            return it != contacts.end() ? it->second : contact(id, L"user" + std::to_wstring(id));
        };
        YnChatEnv e;
        e.myUserId = [] { return kMe; };
        e.myUser = [this] { return contacts[kMe]; };
        e.isLogin = [this] { return login; };
        e.isDebug = [this] { return debug; };
        e.sendType = [this] { return sendType; };
        e.setSendType = [this](int t) { sendType = t; };
        e.shotType = [this] { return shotType; };
        e.setShotType = [this](int t) { shotType = t; };
        e.pictureFolder = [this] { return pictures.path() + QStringLiteral("/images"); };
        e.viewerPath = [] { return QStringLiteral("/bin/true"); };
        // Unlike getContact above, this gives null for an unknown id, so the window's handling of
        // a missing contact can be tested.
        e.contact = [this](int id) {
            auto it = contacts.find(id);
            return it != contacts.end() ? it->second : SharedYnUserContactPtr();
        };
        e.groupInfo = [] { return QStringLiteral("groups"); };
        e.groupMemberInfo = [](int id) { return QStringLiteral("members of %1").arg(id); };
        e.userInfo = [](int id) { return QStringLiteral("user %1").arg(id); };
        e.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        e.startDetached = [this](const QString& program, const QStringList& args) {
            // The program comes first and its arguments follow, so started[0][0] is the first
            // program launched. Nothing is really run.
            started.push_back(QStringList{program} + args);
            return true;
        };
        e.alert = [](QWidget*) {};
        e.saveFileName = [this](QWidget*, const QString&, const QString& dir, const QString&) {
            saveDirs.push_back(dir);
            return saveName;
        };
        e.openFileName = [this](QWidget*, const QString&, const QString&, const QString&) {
            return openName;
        };
        e.ask = [this](QWidget*, const QString& q) {
            questions.push_back(q);
            return answer;
        };
        e.showInviteFriend = [this](int, const SharedYnUserContactPtr&, const QString&) { ++invites; };
        // Handed over once every member is set. A test wanting other behaviour replaces one member
        // afterwards, as with ynChatEnv().ask.
        ynSetChatEnv(e);
        // The table is a singleton that outlives each Env, so a later test in the same process
        // finds it loaded.
        if (!CYnEmojiTable::instance().isLoaded()) CYnEmojiTable::instance().load();
    }
    ~Env()
    {
        // These globals would otherwise keep lambdas pointing at a destroyed Env, and the next
        // test could call them.
        ynClearChatEnv();
        CYnDbPeers::instance().signedInUserId = nullptr;
        CYnDbPeers::instance().getContact = nullptr;
        setChatHtmlPictureFolders({});
    }
};

// Registers the handles for the life of a test.
struct Handles
{
    ChatHandle chat;
    ImHandle im;
    // Declared after the handles they point to, so the registrations are destroyed first and never
    // refer to a dead handle.
    lctest::RegisteredHandle chatRegistered{eIdChat, &chat};
    lctest::RegisteredHandle imRegistered{eIdIm, &im};
};

// A script in the page once it has taken every call it was given: the
// calls of a turn of the event loop are bounded by time, so on a busy
// machine even a few may wait for the next turn.
inline QVariant eval(CYNChatWindowCenterWidget* view, const QString& script)
{
    // The result is ignored: after the time limit the script runs anyway, and a page still behind
    // shows up as wrong content in the caller's check.
    lctest::pumpUntil([view] { return !view->isBehind(); }, 60000);
    return view->webView()->page()->mainFrame()->evaluateJavaScript(script);
}

inline bool waitLoaded(CYNChatWindowCenterWidget* view)
{
    // False means the time ran out, so callers need to check it.
    return lctest::pumpUntil([view] { return view->isLoaded(); }, 20000);
}

// Ids and classes of the entries of #chatBox, in order ("id:class").
inline QStringList entries(CYNChatWindowCenterWidget* view)
{
    // An empty box gives an empty list, not one empty string, because empty parts are skipped.
    return eval(view,
                "Array.prototype.map.call(document.getElementById('chatBox').children,"
                "function(e){return e.id+':'+e.className;}).join('|')")
        .toString()
        .split('|', Qt::SkipEmptyParts);
}

// The texts of the page's text entries, in the order the page holds them.
inline QStringList shownTexts(CYNChatWindowCenterWidget* view)
{
    // Entries with empty text vanish and a "|" inside a text splits it: "a", "" and "b|c" come
    // back as "a", "b", "c". Positions match the page only when neither occurs.
    return eval(view,
                "Array.prototype.map.call(document.querySelectorAll('#chatBox .chatText'),"
                "function(e){return e.textContent;}).join('|')")
        .toString()
        .split('|', Qt::SkipEmptyParts);
}

}  // namespace chattest

/*
 * Requests the windows make of the chat handle end up in FakeChat's log and go no further. The
 * replies are in the test's hands: it runs a kept callback or completion, or builds a page for a
 * kept request head, at the moment the answer should arrive. A Handles object puts both fakes in
 * place for as long as it lives, and Clock does the same for the tick source. The builders make
 * contacts and requests with fixed filler values, and the text helpers reduce a widget to what a
 * reader sees, so the result can be compared with the hostile texts.
 */
#pragma once
// Fakes and helpers of the friend and troop window tests: a chat handle and a
// friend-box handle that record what the windows ask, registered under their
// ids for one test; a tick clock and a file dialog the tests drive; the
// hostile texts every peer-text label must show as typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnFriendsCommon.h"
#include "YnHandleStubs.h"
#include "YnHandles.h"
#include "YnImRecords.h"

namespace friendstest {

// The order of ints is set by the recording method and can differ from the signature: createGroup
// logs autoJoin, course and member count, with the name in text.
struct Call
{
    std::string name;
    std::vector<int> ints;
    std::wstring text;
};

struct FakeChat : public lctest::ChatHandleStub
{
    std::vector<Call> calls;
    // findUser: what comes back at once, and the callbacks kept for later.
    std::function<SharedYnUserContactPtr(int)> heldUser;
    // Filled only when a find had no contact to return at once. The test runs the callback to play
    // the late answer; entries stay in the list afterwards.
    std::vector<std::pair<int, UserCallback>> pendingFinds;
    std::vector<SharedYnImGroupPtr> groups;
    // Holds the asker's own head objects, so a later change to a head shows here too. The ints
    // logged in calls are the values at the time of asking.
    std::vector<SharedYnImLiveCourseMemberHeadPtr> pageRequests;
    std::vector<AnswerDone> answers;  // agree/deny completions, answered by the test
    SharedIYnDialogPtr self;
    int nextRequestId = 1000;

    void record(const std::string& name, std::vector<int> ints = {}, const std::wstring& text = {})
    {
        calls.push_back({name, std::move(ints), text});
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& c : calls) n += c.name == name;
        return n;
    }
    // Searches from the newest call back. The pointer leads into calls, so the next recorded call
    // may invalidate it, and it is null when the name was not logged.
    const Call* last(const std::string& name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }

    // The find is logged even when heldUser answers at once. In that case the callback is neither
    // run nor kept; with no heldUser set, or a null from it, the callback waits in pendingFinds.
    SharedYnUserContactPtr resolveUser(int userId, const UserCallback& callback, bool) override
    {
        record("findUser", {userId});
        SharedYnUserContactPtr now = heldUser ? heldUser(userId) : nullptr;
        if (!now) pendingFinds.emplace_back(userId, callback);
        return now;
    }
    std::vector<SharedYnImGroupPtr> getFriendGroups() override { return groups; }
    void applyAddFriend(int toUser, const std::wstring& remark) override
    {
        record("applyAddFriend", {toUser}, remark);
    }
    void removeFriend(int groupId, int friendId, bool removeMyself) override
    {
        record("removeFriend", {groupId, friendId, removeMyself ? 1 : 0});
    }
    // A null contact is logged as id 0. This form and the one with a completion share the name
    // "deny", so count("deny") adds them together.
    void responseApplyAddFriend(const SharedYnUserContactPtr& c, const std::wstring& remark) override
    {
        record("deny", {c ? c->id : 0}, remark);
    }
    void responseApplyAddFriendThen(const SharedYnUserContactPtr& c, const std::wstring& remark,
                                    const AnswerDone& done) override
    {
        record("deny", {c ? c->id : 0}, remark);
        answers.push_back(done);
    }
    void responseApplyAddFriendToGroup(int groupId, const SharedYnUserContactPtr& c) override
    {
        record("agree", {groupId, c ? c->id : 0});
    }
    void responseApplyAddFriendToGroupThen(int groupId, const SharedYnUserContactPtr& c,
                                           const AnswerDone& done) override
    {
        record("agree", {groupId, c ? c->id : 0});
        // Agree and deny completions share one list, in the order the answers were asked for.
        answers.push_back(done);
    }
    void setFriendRemark(const std::wstring& remark, int userId) override
    {
        record("setFriendRemark", {userId}, remark);
    }
    void updateFriend(int userId, int groupId, const std::wstring& remark) override
    {
        record("updateFriend", {userId, groupId}, remark);
    }
    void createGroup(const std::wstring& name, const std::wstring& logo, int autoJoin, int liveCourseId,
                     const SharedIds& members) override
    {
        // A null member list is logged as -1, which keeps it apart from an empty list, logged as
        // 0.
        record("createGroup", {autoJoin, liveCourseId, members ? static_cast<int>(members->size()) : -1},
               name);
        // A Call has room for one text, taken by the name, so the logo is kept separately.
        lastLogo = logo;
    }
    // The group comes first, then the ids: group 7 with ids 3 and 4 is logged as {7, 3, 4}. The id
    // is raised before it is returned, so the first call gives 1001.
    int addGroupMembers(int groupId, const SharedIds& ids) override
    {
        std::vector<int> v{groupId};
        if (ids) v.insert(v.end(), ids->begin(), ids->end());
        record("addGroupMember", v);
        return ++nextRequestId;
    }
    void getLiveCourse() override { record("getLiveCourse"); }
    void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& head) override
    {
        record("getLiveCourseMember", {head->ctx->liveCourseId, head->ctx->page, head->groupId});
        pageRequests.push_back(head);
    }
    SharedIYnDialogPtr getSelfDialog() override { return self; }

    std::wstring lastLogo;
};

struct FakeBox : public IYnFriendBoxHandle
{
    std::vector<std::pair<int, int>> answers;
    int loads = 0;
    int closes = 0;
    int queries = 0;
    bool more = false;
    void loadRequests() override { ++loads; }
    void clearBoxOpen() override { ++closes; }
    void setCheckAction(int userId, int action) override { answers.emplace_back(userId, action); }
    void queryMoreRequests() override { ++queries; }
    bool hasMoreRequests() override { return more; }
};

// Registers the fakes for one test and takes them out again.
struct Handles
{
    // Members are destroyed in reverse order, so the registrations declared below end while the
    // fakes they point to still exist. Keep the fakes first.
    FakeChat chat;
    FakeBox box;
    lctest::RegisteredHandle chatRegistered{eIdChat, &chat};
    lctest::RegisteredHandle boxRegistered{eIdFriendBox, &box};
};

inline void setMyUserId(int id)
{
    // Only the id changes. The events already queued are then run, so their effects are in place
    // when the helper returns.
    CYnCurrentUser::instance().updateLogin([id](_YnUserLogin& l) { l.id = id; });
    QCoreApplication::processEvents();
}

inline SharedYnUserContactPtr user(int id, const std::wstring& name, const std::wstring& remark = {})
{
    auto u = std::make_shared<_YnUserContact>();
    u->id = id;
    u->username = name;
    u->remark = remark;
    u->gender = 1;
    u->signature = L"sig " + name;
    return u;
}

// The remark belongs to the request, not to the contact. request(20001, ...) carries a contact
// named "user20001"; with withUser false no contact is attached.
inline SharedYnImIoMessageFriendPtr request(int userId, int date, int action, const std::wstring& remark,
                                            bool withUser = true)
{
    auto r = std::make_shared<_YnImIoMessageFriend>();
    r->id = userId;
    r->contentType = 7;
    r->date = date;
    r->action = action;
    r->remark = remark;
    if (withUser) r->user = user(userId, L"user" + std::to_wstring(userId));
    return r;
}

// What a label shows to the eye: plain text as is, rich text rendered.
inline QString shownText(const QLabel* label)
{
    // An AutoText label decides by content, so the same guess is made here. "<b>x</b>" in such a
    // label comes back as "x" and fails a comparison with the typed text, while a PlainText label
    // returns it whole.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

inline QString shownToolTip(const QWidget* w)
{
    const QString tip = w->toolTip();
    // A tool tip has no format setting; Qt guesses from the text, so an escaped tip comes back
    // here as the reader sees it.
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

inline const std::vector<QString>& hostileTexts()
{
    // Rendered as HTML, the first would lose its tags, the second would become an image and the
    // third would shrink to a single ampersand. The last tests sheer length.
    static const std::vector<QString> texts{QStringLiteral("<b>x</b>"),
                                            QStringLiteral("<img src=\"file:a.png\">"),
                                            QStringLiteral("&amp;"), QString(200, QChar(0x5b57))};
    return texts;
}

// Screenshots of the windows go to <build>/test-shots/friends.
inline void shoot(QWidget* w, const QString& name)
{
    const QString dir = QStringLiteral(LC_BINARY_DIR) + QStringLiteral("/test-shots/friends");
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A controllable tick clock for the double-click tests.
struct Clock
{
    quint64 now = 1000000;
    Clock()
    {
        // The function captures this object's address, so a Clock must stay where it was built; a
        // copy would leave the windows reading the first one.
        ynSetFriendsTickClock([this] { return now; });
    }
    // Takes the function out before the object it reads is gone.
    ~Clock() { ynSetFriendsTickClock(nullptr); }
};

}  // namespace friendstest

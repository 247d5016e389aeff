/*
 * Builds records in memory and gives tests objects that remember what the code under test asked of
 * them. The builders fill only the fields shown, so the other fields keep the defaults of the
 * record's own constructor. The two handles store call arguments in public vectors, while the
 * openers turn a call into a line of text in a journal, which also preserves the order between
 * different openers. The last helpers go the other way and turn a model or a painted image into
 * plain values that a test can compare.
 */
#pragma once
// Shared pieces of the main-window tests: synthetic records (friend groups,
// contacts, troops, courses, friend-request summaries), recording main and
// chat handles, an opener table that writes into a journal, and small
// helpers to read a view's rows in the order shown.
#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "TrayTestUtil.h"
#include "YnDbPeers.h"
#include "YnFakeForms.h"
#include "YnHandles.h"
#include "YnImRecords.h"
#include "YnMainFormOpeners.h"
#include "YnMainItems.h"

namespace mwtest {

// The online figure is stored as given in count; nothing here derives it from contacts.
inline SharedYnImGroupPtr group(int id, const std::wstring& name, int online = 0)
{
    auto g = std::make_shared<_YnImGroup>();
    g->id = id;
    g->name = name;
    g->count = online;
    return g;
}

inline SharedYnLiveGroupPtr liveGroup(int id, const std::wstring& name)
{
    auto g = std::make_shared<_YnLiveGroup>();
    g->id = id;
    g->name = name;
    return g;
}

// A contact as the messaging service keeps it: weight 4 online / 1 offline,
// plus 2 for a VIP.
inline SharedYnUserContactPtr contact(int id, const std::wstring& name, bool online = true, bool vip = false)
{
    auto c = std::make_shared<_YnUserContact>();
    c->id = id;
    c->username = name;
    c->online = online ? 1 : 0;
    // Only a VIP gets a role here; for others roleId stays as the constructor left it.
    if (vip) c->roleId = 7;
    // The sums are 6 for an online VIP, 4 online, 3 for an offline VIP and 1 offline, so the VIP
    // bonus never lifts an offline contact above an online one.
    c->stateFlags = (online ? 4 : 1) + (vip ? 2 : 0);
    return c;
}

inline std::shared_ptr<_YnImIoMessageText> text(const std::wstring& body, int date)
{
    auto m = std::make_shared<_YnImIoMessageText>();
    m->contentType = 1;
    m->text = body;
    m->date = date;
    return m;
}

inline SharedIMTroopPtr troop(int id, const std::wstring& name, int createTime = 0, int status = 0)
{
    auto t = std::make_shared<_IMTroop>();
    t->id = id;
    t->name = name;
    t->createTime = createTime;
    t->status = status;
    return t;
}

// Adds a member (role 2 owner, 1 manager, 0 member) to a troop.
inline std::shared_ptr<_IMTroopMember> member(const SharedIMTroopPtr& troop, int recordId, int userId,
                                              int role)
{
    // The head is created with the first member, because troop() sets none. A troop that never
    // passes through here keeps the memberHead it was built with.
    if (!troop->memberHead) troop->memberHead = std::make_shared<_IMTroopMemberHead>();
    auto m = std::make_shared<_IMTroopMember>();
    m->id = recordId;
    // The link back to the troop is copied now, so the troop's id must be final before members are
    // added.
    m->groupId = troop->id;
    m->userId = userId;
    m->role = role;
    // Appends without looking for duplicates: two calls with the same ids give two entries, in
    // call order.
    troop->memberHead->members->push_back(m);
    return m;
}

// The live id comes before the group id here, the reverse of openLiveCourse() below; both are
// plain ints, so a swap would compile.
inline SharedYnLiveItemPtr course(int liveId, int groupId, const std::wstring& name, int status = 2,
                                  int sort = 0, int type = 3)
{
    auto c = std::make_shared<_YnLiveItem>();
    c->liveId = liveId;
    c->groupId = groupId;
    c->liveName = name;
    c->status = status;
    c->sort = sort;
    c->type = type;
    return c;
}

inline SharedYnLiveItemPtr placeholder(int groupId)
{
    auto c = std::make_shared<_YnLiveItem>();
    // The id -1 and the unset name set this item apart from one built by course(); only the group
    // id ties it to its place.
    c->liveId = -1;
    c->groupId = groupId;
    return c;
}

// A date of 0 leaves latest untouched, and the sender is then ignored as well.
inline SharedYnImUserCheckMsgPtr checkMessage(int date, int pending,
                                              const SharedYnUserContactPtr& sender = nullptr)
{
    auto m = std::make_shared<_YnImUserCheckMsg>();
    if (date) {
        m->latest = std::make_shared<_YnImIoMessageFriend>();
        m->latest->contentType = 7;
        m->latest->date = date;
        m->latest->user = sender;
    }
    // Distinct keys keep the entries apart, so the number of entries equals pending: 3 gives the
    // keys 1000, 1001 and 1002.
    for (int i = 0; i < pending; ++i) m->unseen[1000 + i] = std::make_shared<_YnImIoMessageFriend>();
    return m;
}

// Answers questions from the public flags, which a test may change at any moment before the call,
// and records only doAction, reserved and openLiveCourse. The remaining overrides do nothing or
// return a fixed value.
struct RecordingMainHandle : public IYnMainHandle
{
    void doAction(int action) override { actions.push_back(action); }
    bool isAutoHide() override { return autoHide; }
    bool isHideTray() override { return hideTray; }
    void reserved(int x, int y, int w, int h) override { reservedCalls.push_back({x, y, w, h}); }
    bool enterLive(int) override { return false; }
    bool openLiveCourse(int groupId, int liveId) override
    {
        // Stored as group first, then live id, and reported as a success.
        opened.push_back({groupId, liveId});
        return true;
    }
    bool hasRoleFlag9() override { return teacher; }
    std::wstring getVoteUrl(int) override { return {}; }
    void openUrl(int) override {}
    void openFile(int, const std::wstring&) override {}
    void checkVerification(int) override {}
    bool getUserFlag() override { return true; }

    bool autoHide = false;
    bool hideTray = true;
    bool teacher = false;
    std::vector<int> actions;
    std::vector<std::vector<int>> reservedCalls;
    std::vector<std::pair<int, int>> opened;
};

struct RecordingChatHandle : public traytest::FakeChatHandle
{
    void updateProfile(const std::wstring& signature) override { signatures.push_back(signature); }
    void setRefuse(const SharedYnUserContactPtr& contact) override
    {
        // The id and the flag are copied at the time of the call, so a later change to the shared
        // contact does not alter the record. The contact must not be null.
        refusals.push_back({contact->id, int(contact->refused)});
    }
    void removeGroup(int groupId) override { removedGroups.push_back(groupId); }
    int removeGroupMember(int groupId, int memberId) override
    {
        // The answer is 1 whatever the ids are, so a caller sees the same result for unknown
        // members.
        removedMembers.push_back({groupId, memberId});
        return 1;
    }
    std::vector<std::wstring> signatures;
    std::vector<std::pair<int, int>> refusals;
    std::vector<int> removedGroups;
    std::vector<std::pair<int, int>> removedMembers;
};

// Every opener of the main window writes a line into the journal.
inline void installJournalOpeners(lctest::Journal& journal)
{
    // The lambdas hold the journal by reference, so it has to outlive the last use of the
    // installed openers.
    YnMainFormOpeners o;
    o.showFindFriend = [&journal] { journal.add("findFriend"); };
    o.showInviteFriend = [&journal](int mode, const SharedYnUserContactPtr& c, const QString&) {
        // A null contact is written as id 0: mode 1 without a contact gives "inviteFriend(1,0)".
        // The string argument is not recorded.
        journal.add("inviteFriend(" + std::to_string(mode) + "," + std::to_string(c ? c->id : 0) + ")");
    };
    o.showRemoveFriend = [&journal](const SharedYnUserContactPtr& c, int groupId) {
        journal.add("removeFriend(" + std::to_string(c ? c->id : 0) + "," + std::to_string(groupId) + ")");
    };
    o.showCreateTroop = [&journal] { journal.add("createTroop"); };
    o.showTroopMember = [&journal](const SharedIMTroopPtr& t) {
        journal.add("troopMember(" + std::to_string(t ? t->id : 0) + ")");
    };
    o.showDataForm = [&journal](int mode, int userId) {
        journal.add("dataForm(" + std::to_string(mode) + "," + std::to_string(userId) + ")");
    };
    o.showTroopData = [&journal](const SharedIMTroopPtr& t) {
        journal.add("troopData(" + std::to_string(t ? t->id : 0) + ")");
    };
    o.openLiveForm = [&journal] { journal.add("openLiveForm"); };
    // A query rather than an action: it answers null and leaves no line in the journal.
    o.liveWidget = [] { return nullptr; };
    o.showPopupLive = [&journal](const SharedYnPopupLivePtr&, QWidget*) { journal.add("showPopupLive"); };
    o.closePopupLive = [&journal](const SharedYnPopupLivePtr&) { journal.add("closePopupLive"); };
    ynSetMainFormOpeners(o);
}

// The display texts of a view's rows as shown: top-level rows, each followed
// by its children indented with two spaces.
inline QStringList shownRows(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex(),
                             const QString& indent = QString())
{
    QStringList rows;
    // Walks the model, not the widget, so children of a collapsed row are listed too. Only column
    // 0 is read.
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        QString text = index.data(Qt::DisplayRole).toString();
        // A row without display text is shown by its id, such as "#12", so that it still appears
        // in the list and can be told from its neighbours.
        if (text.isEmpty()) text = QString("#%1").arg(index.data(eMainRoleId).toInt());
        rows << indent + text;
        // The recursion lengthens the indent by two spaces a level, so a grandchild starts after
        // four.
        rows << shownRows(model, index, indent + "  ");
    }
    return rows;
}

inline QStringList qsl(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items) out << QString::fromUtf8(i);
    return out;
}

// Number of pixels of a colour (within a tolerance) in a rectangle.
inline int countColour(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 24)
{
    int n = 0;
    // Clipping keeps pixelColor() inside the image. A rectangle wholly outside gives an empty one,
    // the loops do not run and the result is 0.
    const QRect r = rect.intersected(image.rect());
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence the inclusive
    // comparisons.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Mostly transparent pixels are skipped whatever their colour. The channels are
            // compared one by one with the limit included: red 200 with tolerance 24 accepts 176
            // to 224.
            if (c.alpha() > 128 && std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace mwtest

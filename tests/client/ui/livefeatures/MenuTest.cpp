// The member menu: which entries a right click offers (own role mode,
// presenting, the clicked user's state and relation), what the entries ask
// of the presenters, and which profile window opens for a user.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>

#include "LiveFeaturesTestUtil.h"
#include "MenuTestUtil.h"
#include "YnControls.h"
#include "YnLiveFormViewMenu.h"
#include "YnLiveMemberItem.h"

using namespace lftest;

namespace {

// The signed-in user and the teacher the live presenter reports. They differ, so a clicked row can
// be oneself, the teacher or somebody else.
constexpr int kMe = 500;
constexpr int kTeacher = 800;

// Who is clicked and in what state; rowFor turns each value into a user and a row.
enum Target {
    Self,
    SelfSpeaking,
    SelfForbidden,
    Speaking,
    Forbidden,
    Neither,
    LiveTeacher,
    Friend,
    VipRecord
};

// Joins the menu to recording fakes. The menu reaches the room only through the openers: presenter
// calls land in the fakes, windows it would open in the journal. A test sets mode and
// live.presenting, prepares the menu for a row, then reads the entries or triggers them.
class Menu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        signIn(kMe);
        YnMemberMenuOpeners o;
        o.liveHandle = [this] { return &live; };
        o.chatHandle = [this] { return &chat; };
        // Read when called, so a test can change the mode without setting the openers again.
        o.roleMode = [this] { return mode; };
        o.showChatForm = [this] { journal.push_back("chatForm"); };
        o.showInviteFriend = [this](const SharedYnUserContactPtr& c) {
            // A null contact is written down as invite(0) instead of crashing the test.
            journal.push_back("invite(" + std::to_string(c ? c->id : 0) + ")");
        };
        o.showDataForm = [this](int m, int id) {
            journal.push_back("dataForm(" + std::to_string(m) + "," + std::to_string(id) + ")");
        };
        o.liveUserToContact = [](const SharedYnUserLivePtr& u) {
            auto c = std::make_shared<_YnUserContact>();
            c->id = u->id;
            return c;
        };
        menu.setOpeners(o);
        live.livingTeacher = kTeacher;
        auto friendContact = std::make_shared<_YnUserContact>();
        friendContact->id = 604;
        // Group 0 makes 604 a friend, who is not offered "add friend". 603 in group -3 is offered
        // it, and so are the users without a contact here.
        friendContact->groupIds = {0};
        chat.contacts[604] = friendContact;
        auto stranger = std::make_shared<_YnUserContact>();
        stranger->id = 603;
        stranger->groupIds = {-3};
        chat.contacts[603] = stranger;
    }

    // Puts the user both in the room and on a new row, as the menu needs the two. A second call
    // for the same id replaces the room's record, while earlier rows stay in the model, which owns
    // the items.
    QModelIndex rowFor(Target t)
    {
        SharedYnUserLivePtr u;
        switch (t) {
            case Self:
            case SelfSpeaking:
            case SelfForbidden:
                u = user(kMe, L"me");
                // The comparison sets the flag for one of the three cases and clears it for the
                // others.
                u->userControl->speaking = t == SelfSpeaking;
                u->userControl->forbid = t == SelfForbidden;
                break;
            case Speaking:
                u = user(601, L"talker");
                u->userControl->speaking = 1;
                break;
            case Forbidden:
                u = user(602, L"muted");
                u->userControl->forbid = 1;
                break;
            case Neither:
                u = user(603, L"plain");
                break;
            case LiveTeacher:
                u = user(kTeacher, L"teacher");
                break;
            case Friend:
                u = user(604, L"friend");
                break;
            case VipRecord:
                u = ranked(605, L"vip", 3, 10);
                break;
        }
        live.users[u->id] = u;
        auto* item = new QStandardItem;
        setUserItemData(item, u);
        model.appendRow(item);
        return item->index();
    }

    // Joins the visible entries in menu order, so the expected texts check the order as well.
    std::string entries()
    {
        std::string out;
        for (QAction* a : menu.popupMenu()->actions())
            if (a->isVisible()) out += (out.empty() ? "" : ",") + a->text().toStdString();
        return out;
    }

    // The fakes, the mode and the journal stand before the menu, so they outlive it: its openers
    // point into this fixture.
    FakeLive live;
    FakeChatHandle chat;
    int mode = 1;
    std::vector<std::string> journal;
    QStandardItemModel model;
    CYnLiveFormViewMenu menu;
};

}  // namespace

// Others' rows get the speech entries in modes 2 and 3, not in 1: a forbidden user only the
// unlock, a speaker down and forbid, anybody else up and forbid. Mode 3 leaves the living teacher
// alone, mode 2 does not. On one's own row a speaker can step down in modes 1 and 3.
TEST_F(Menu, EntriesByRoleModePresentingAndTarget)
{
    // The entries for somebody who is not a friend. A friend's row drops the first, one's own row
    // the first two.
    const std::string social = "add friend,PrivateChat,ViewCardInfo,@ta";
    const struct
    {
        int mode;
        bool presenting;
        Target target;
        std::string expected;
    } table[] = {
        {1, false, SelfSpeaking, "ViewCardInfo,@ta,DownMicphone"},
        {1, false, Self, "ViewCardInfo,@ta"},
        {1, false, SelfForbidden, "ViewCardInfo,@ta"},
        {1, true, SelfSpeaking, "ViewCardInfo,@ta,DownMicphone"},
        {1, false, Neither, social},
        {1, false, Speaking, social},
        {1, false, Friend, "PrivateChat,ViewCardInfo,@ta"},
        {2, true, Forbidden, social + ",UnlockSpeek"},
        {2, true, Speaking, social + ",DownMicphone,ForbidSpeek"},
        {2, true, Neither, social + ",UpMicphone,ForbidSpeek"},
        {2, true, VipRecord, social + ",UpMicphone,ForbidSpeek"},
        {2, true, SelfSpeaking, "ViewCardInfo,@ta"},
        {2, true, LiveTeacher, social + ",UpMicphone,ForbidSpeek"},
        {3, false, LiveTeacher, social},
        {3, false, Neither, social + ",UpMicphone,ForbidSpeek"},
        {3, false, SelfSpeaking, "ViewCardInfo,@ta,DownMicphone"},
        {3, false, SelfForbidden, "ViewCardInfo,@ta"},
        {2, false, Friend, "PrivateChat,ViewCardInfo,@ta,UpMicphone,ForbidSpeek"},
    };
    int row = 0;
    for (const auto& r : table) {
        // Both are set before preparing, which decides the entries from them.
        mode = r.mode;
        live.presenting = r.presenting;
        ASSERT_TRUE(menu.prepareForIndex(rowFor(r.target))) << row;
        EXPECT_EQ(entries(), r.expected) << "row " << row;
        // The four speech actions carry data exactly while visible. EntriesOnlyAsk relies on this
        // when it triggers a hidden one.
        for (QAction* a :
             {menu.actionUpMic(), menu.actionDownMic(), menu.actionForbid(), menu.actionUnlock()})
            EXPECT_EQ(a->data().isValid(), a->isVisible()) << "row " << row << " " << a->text().toStdString();
        ++row;
    }
    // The teacher's own row when he is not presenting: nothing to ask.
    signIn(kTeacher);
    mode = 2;
    live.presenting = false;
    menu.prepareForIndex(rowFor(LiveTeacher));
    EXPECT_EQ(entries(), "ViewCardInfo,@ta");
    signIn(kMe);
    EXPECT_FALSE(menu.prepareForIndex(QModelIndex()));
    // A valid index is not enough: a row without a user record is refused like the invalid index
    // above.
    auto* empty = new QStandardItem("no user");
    model.appendRow(empty);
    EXPECT_FALSE(menu.prepareForIndex(empty->index()));
}

// A trigger acts on the row prepared last and only passes a request to a presenter. The flags of
// the clicked users are left for the room to change.
TEST_F(Menu, EntriesOnlyAsk)
{
    mode = 2;
    live.presenting = true;
    menu.prepareForIndex(rowFor(Speaking));
    menu.actionDownMic()->trigger();
    menu.actionForbid()->trigger();
    menu.actionUpMic()->trigger();  // hidden: empty data, nothing asked
    menu.prepareForIndex(rowFor(Forbidden));
    menu.actionUnlock()->trigger();
    menu.prepareForIndex(rowFor(Neither));
    menu.actionUpMic()->trigger();
    // Five triggers, four requests: the hidden one is absent. The second number is the wanted
    // state, so forbid(602,0) lifts the ban.
    EXPECT_EQ(live.calls, (std::vector<std::string>{"allowSpeak(601,0)", "forbid(601,1)", "forbid(602,0)",
                                                    "allowSpeak(603,1)"}));
    // No new preparation: the target is still 603.
    menu.actionPrivateChat()->trigger();
    EXPECT_EQ(chat.opened, (std::vector<int>{603}));
    menu.actionAddFriend()->trigger();
    QSignalSpy at(&menu, &CYnLiveFormViewMenu::signalAtPerson);
    menu.actionAtPerson()->trigger();
    ASSERT_EQ(at.size(), 1);
    EXPECT_EQ(at.at(0).at(0).toInt(), 603);
    // The shared show name of kind 2: the nick name first.
    EXPECT_EQ(at.at(0).at(1).toString(), "nick603");
    // Gone from the room: no friend request, no mention.
    live.users.erase(603);
    // The menu is not prepared again and the row still holds the user, so the room must be asked
    // at the moment of the click.
    menu.actionAddFriend()->trigger();
    menu.actionAtPerson()->trigger();
    EXPECT_EQ(at.size(), 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"chatForm", "invite(603)"}));
}

// The first number in dataForm is the kind of window: 1 for oneself, 2 for somebody the signed-in
// user has charge of through flags or mode, 0 for the rest.
TEST_F(Menu, ProfileWindowByRelation)
{
    auto led = user(701, L"led");
    led->lid = kMe;
    auto taught = user(702, L"taught");
    taught->iid = kMe;
    auto leng = user(703, L"leng");
    leng->leng = 1;
    leng->lid = kMe;
    auto other = user(704, L"other");
    // Only the room needs them: showUserCard takes an id, not a row.
    for (const auto& u : {led, taught, leng, other}) live.users[u->id] = u;
    // Flag 0x40 counts for a matching lid, 0x80 and 0x100 for a matching iid, so 702 gets 0 with
    // the first and 2 with the others. Modes 2 and 3 give 2 without any flag. A user with leng set
    // gets 0 even where his lid or the mode would give 2. Id 999 is not in the room and opens
    // nothing.
    const struct
    {
        int flags;
        int mode;
        int user;
        std::string expected;
    } table[] = {
        {0, 1, kMe, "dataForm(1,500)"},
        {0x40, 1, 701, "dataForm(2,701)"},
        {0x40, 1, 702, "dataForm(0,702)"},
        {0x100, 1, 702, "dataForm(2,702)"},
        {0x80, 1, 702, "dataForm(2,702)"},
        {0x40, 1, 703, "dataForm(0,703)"},
        {0, 3, 704, "dataForm(2,704)"},
        {0, 2, 704, "dataForm(2,704)"},
        {0, 1, 704, "dataForm(0,704)"},
        {0, 3, 703, "dataForm(0,703)"},
        {0, 1, 999, ""},
    };
    for (const auto& r : table) {
        // Emptied for each row, so the first entry is this row's own, and an empty journal means
        // no window opened.
        journal.clear();
        menu.setRoleFlags(r.flags);
        mode = r.mode;
        menu.showUserCard(r.user);
        EXPECT_EQ(journal.empty() ? "" : journal.front(), r.expected) << r.flags << "/" << r.user;
    }
}

#include "YnMainFormOpeners.h"

#include <string>

#include "YnMissing.h"

namespace {

const char* const kLogFile = "ui\\YnMainFormOpeners";

YnMainFormOpeners& openers()
{
    static YnMainFormOpeners table;
    return table;
}

// One line per missing opener and process, not one per click.
void reportMissing(const char* name)
{
    ynLogMissingOnce(kLogFile, name);
}

template <class F, class... Args>
void call(F f, const char* name, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
    else
        reportMissing(name);
}

template <class F>
void take(F& into, const F& from)
{
    if (from) into = from;
}

}  // namespace

void ynSetMainFormOpeners(const YnMainFormOpeners& o)
{
    YnMainFormOpeners& t = openers();
    take(t.showFindFriend, o.showFindFriend);
    take(t.showInviteFriend, o.showInviteFriend);
    take(t.showRemoveFriend, o.showRemoveFriend);
    take(t.showCreateTroop, o.showCreateTroop);
    take(t.showTroopMember, o.showTroopMember);
    take(t.showDataForm, o.showDataForm);
    take(t.showTroopData, o.showTroopData);
    take(t.openLiveForm, o.openLiveForm);
    take(t.liveWidget, o.liveWidget);
    take(t.showPopupLive, o.showPopupLive);
    take(t.closePopupLive, o.closePopupLive);
}

void ynClearMainFormOpeners()
{
    openers() = YnMainFormOpeners();
}

void ynMainShowFindFriend()
{
    call(openers().showFindFriend, "showFindFriend");
}

void ynMainShowInviteFriend(int mode, const SharedYnUserContactPtr& contact, const QString& text)
{
    call(openers().showInviteFriend, "showInviteFriend", mode, contact, text);
}

void ynMainShowRemoveFriend(const SharedYnUserContactPtr& contact, int groupId)
{
    call(openers().showRemoveFriend, "showRemoveFriend", contact, groupId);
}

void ynMainShowCreateTroop()
{
    call(openers().showCreateTroop, "showCreateTroop");
}

void ynMainShowTroopMember(const SharedIMTroopPtr& troop)
{
    call(openers().showTroopMember, "showTroopMember", troop);
}

void ynMainShowDataForm(int mode, int userId)
{
    call(openers().showDataForm, "showDataForm", mode, userId);
}

void ynMainShowTroopData(const SharedIMTroopPtr& troop)
{
    call(openers().showTroopData, "showTroopData", troop);
}

void ynMainOpenLiveForm()
{
    call(openers().openLiveForm, "openLiveForm");
}

QWidget* ynMainLiveWidget()
{
    const auto f = openers().liveWidget;
    if (f) return f();
    reportMissing("liveWidget");
    return nullptr;
}

void ynMainShowPopupLive(const SharedYnPopupLivePtr& popup, QWidget* liveWindow)
{
    call(openers().showPopupLive, "showPopupLive", popup, liveWindow);
}

void ynMainClosePopupLive(const SharedYnPopupLivePtr& popup)
{
    call(openers().closePopupLive, "closePopupLive", popup);
}

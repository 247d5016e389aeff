#pragma once
// The one keeper of the room-popup windows: it makes the window an
// announcement asks for (card, small or big rocket), keeps the open ones and
// passes later updates of a record to the windows of its id. Filled into
// the main window's popup openers. UI thread only.
#include <QObject>
#include <functional>
#include <map>

#include "YnBase.h"

class QWidget;
class CYnLivePopupFormBase;

class CYnLivePopupManager : public QObject
{
    Q_OBJECT
public:
    static CYnLivePopupManager* instance();

    void showPopup(const SharedYnBasePtr& record, QWidget* owner);
    void updatePopup(const SharedYnBasePtr& record);

    const std::map<CYnLivePopupFormBase*, CYnLivePopupFormBase*>& openPopups() const { return m_openPopups; }

    // "Owner in front": not minimised, visible and covered by no window. The
    // predicate is injectable (tests); by default the kit's rule, completed
    // under X11 with the window manager's stacking list so that windows of
    // other programs count too.
    static std::function<bool(QWidget*)>& frontPredicate();
    static bool isOwnerInFront(QWidget* owner);
    static bool isWindowInFront(QWidget* w);
    // Under X11: whether a mapped client window above `w` in the window
    // manager's stacking order overlaps it; false where that is unknown.
    static bool isCoveredOnX11(QWidget* w);

private:
    CYnLivePopupManager() = default;
    void forget(CYnLivePopupFormBase* popup);

    std::map<CYnLivePopupFormBase*, CYnLivePopupFormBase*> m_openPopups;
};

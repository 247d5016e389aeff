#pragma once
// The window the user works from after signing in (form id 3): the header
// with the signed-in user (avatar and identity badge, name, medal, id and an
// editable signature), the search, four tabs (recent sessions, contacts,
// courses, troops) over a stack of five lists (the four and the search
// results), and a bottom bar (join a lesson, find a friend, settings).
//
// The services fill the header and the lists only through the form
// interface; the window reads nothing else but the signed-in user's record.
// Opening a row, its context menu and the windows they lead to are the
// window's commands (YnMainFormCommands.cpp).
#include <QPoint>
#include <functional>
#include <memory>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnMainItems.h"

class CYnCustomMenu;
class CYnMainFormUi;
class IYnMainHandle;
class IYnChatHandle;
class QMenu;

class CYnMainForm : public CYNDragWidget, public IYnMainForm
{
    Q_OBJECT
public:
    explicit CYnMainForm(QWidget* parent = nullptr);
    ~CYnMainForm() override;

    // The login window's factory: a new main window, or the registered one
    // shown again (the window lives as long as the program).
    static void createMainForm();

    // CYnWindowForm
    void setValue(int key, const CYnValue& value) override;
    void doAction(int action) override;
    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    void setFormGeometry(int x, int y, int w, int h) override;
    bool isFormVisible() override;

    // IYnMainForm: course lists
    void clearLiveList() override;
    void addLiveGroup(const SharedYnLiveGroupPtr& group) override;
    void addLiveGroups(const LiveGroups& groups) override;
    void updateLiveGroup(const SharedYnLiveGroupPtr& group) override;
    void updateLiveGroups(const LiveGroups& groups) override;
    void removeLiveGroupOf(const SharedYnLiveGroupPtr& group) override;
    void removeLiveGroup(int groupId) override;
    void removeLiveGroups(const LiveGroups& groups) override;
    void addLiveItem(int groupId, const SharedYnLiveItemPtr& item) override;
    void addLiveItems(int groupId, const LiveItems& items) override;
    void updateLiveItem(int groupId, const SharedYnLiveItemPtr& item) override;
    void updateLiveItems(int groupId, const LiveItems& items) override;
    void removeLiveItemOf(int groupId, const SharedYnLiveItemPtr& item) override;
    void removeLiveItem(int groupId, int liveId) override;
    void removeLiveItems(int groupId, const LiveItems& items) override;
    void clearLiveGroup(int groupId) override;
    // Contact list
    void clearContactList() override;
    void addContactGroup(const SharedYnImGroupPtr& group) override;
    void addContactGroups(const ContactGroups& groups) override;
    void updateContactGroup(const SharedYnImGroupPtr& group) override;
    void updateContactGroups(const ContactGroups& groups) override;
    void removeContactGroupOf(const SharedYnImGroupPtr& group) override;
    void removeContactGroup(int groupId) override;
    void removeContactGroups(const ContactGroups& groups) override;
    void addContact(int groupId, const SharedYnUserContactPtr& contact) override;
    void addContacts(int groupId, const Contacts& contacts) override;
    void updateContact(int groupId, const SharedYnUserContactPtr& contact) override;
    void updateContacts(int groupId, const Contacts& contacts) override;
    void removeContact(int groupId, const SharedYnUserContactPtr& contact) override;
    void removeContactOf(int groupId, const SharedYnUserContactPtr& contact) override;
    void removeContacts(int groupId, const Contacts& contacts) override;
    void clearContactGroup(int groupId) override;
    // Recent conversations
    void clearSessionList() override;
    void addSession(const SharedIYnDialogPtr& dialog) override;
    void addSessions(const Dialogs& dialogs) override;
    void updateSession(const SharedIYnDialogPtr& dialog) override;
    void updateSessions(const Dialogs& dialogs) override;
    void removeSession(const SharedIYnDialogPtr& dialog) override;
    void removeSessions(const Dialogs& dialogs) override;
    void addCheckMessage(const SharedYnImUserCheckMsgPtr& message) override;
    void updateCheckMessage(const SharedYnImUserCheckMsgPtr& message) override;
    SharedIYnDialogPtr lastSessionDialog() override;
    // Troops and pop-ups
    void updateTroop(const SharedIMTroopPtr& troop) override;
    void updateTroops(const Troops& troops) override;
    void repaintList() override;
    void showPopupLive(const SharedYnPopupLivePtr& popup) override;
    void closePopupLive(const SharedYnPopupLivePtr& popup) override;
    void setLiveGroupLoadFailed(int groupId, bool failed) override;
    void setContactGroupLoadFailed(int groupId, bool failed) override;
    void setTroopsLoadFailed(bool failed) override;

    // Commands.
    void openDialog(const SharedIYnDialogPtr& dialog);
    void openTroop(const SharedIMTroopPtr& troop);
    // -1 for an empty record, 0 when the password prompt was cancelled or
    // wrong, else what the main handle answers.
    int enterCourse(const SharedYnLiveItemPtr& item);
    // The three context menus, built with their entries (null where no menu
    // is shown); the show forms run the menu at the cursor.
    std::unique_ptr<CYnCustomMenu> buildCourseMenu(const SharedYnLiveItemPtr& item);
    std::unique_ptr<CYnCustomMenu> buildContactMenu(int groupId, const SharedIYnDialogPtr& dialog);
    std::unique_ptr<CYnCustomMenu> buildTroopMenu(const SharedIMTroopPtr& troop);
    void showCourseMenu(const SharedYnLiveItemPtr& item);
    void showContactMenu(int groupId, const SharedIYnDialogPtr& dialog);
    void showTroopMenu(const SharedIMTroopPtr& troop);

    // Search mode.
    void enterSearchMode();
    void filterSearch(const QString& text);
    void leaveSearchMode();
    bool isSearching() const;

    void onSignatureEdited(const QString& text);

    CYnMainFormUi* ui() const { return m_ui; }
    IYnMainHandle* mainHandle();

    // How a menu is run (modal, at the point); a test may replace it.
    static void setMenuRunner(std::function<void(QMenu* menu, const QPoint& at)> runner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void initForm();
    void initConnections();
    void connectListSignals();
    void runMenu(std::unique_ptr<CYnCustomMenu> menu);
    void tipUnder(QWidget* widget, const QString& text);

    CYnMainFormUi* m_ui;
};

#pragma once
// The form interfaces: what the handles and the services may ask of each
// registered window. A window class derives from its interface and registers
// itself under its id (YnFormRegistry.h); callers look the form up, cast the
// CYnObjectUi* to the interface with dynamic_cast and skip their step when
// the window is not there.
//
// Every interface begins with the eight virtual operations of CYnWindowForm
// (destructor, setValue, doAction, showForm, hideForm, closeForm,
// setFormGeometry, isFormVisible); the numbers in the comments are the
// positions of the further operations in that virtual order, which windows
// and callers rely on. Never reorder them, never insert one in between.
//
// setValue carries a CYnValue of type 6 (int), 12 (byte) or 16 (wide text);
// the keys and action codes each window understands are listed with it.
// Everything here is called on the UI thread.
#include <memory>
#include <string>
#include <vector>

#include "YnCfg.h"
#include "YnObject.h"
#include "YnPeerRecords.h"
#include "YnUser.h"

// ---------------------------------------------------------------------------
// Login window (id 2)
//  setValue 2 (text): error balloon under the account box, back to the input
//             page; 3 (text): path of the account's avatar picture.
//  doAction 0: input page (the signing-in animation stops); 1: signing-in
//             page; 4: hide the login window and create the main window.
class IYnLoginForm : public CYnWindowForm
{
public:
    // 8: the remembered user names, most recently signed in first.
    virtual void setAccountList(const std::shared_ptr<std::vector<std::wstring>>& names) = 0;
};

// ---------------------------------------------------------------------------
// Main window (id 3)
//  setValue 0 (byte): keep on top; 3 (int): user id ("UID: "); 4 (text): the
//             signed-in user's name; 5 (int): role id; 6 (int): identity
//             badge; 7 (int): sign-in state (the window passes it on to the
//             tray as its key 4); 8 (text): avatar path; 9 (text): signature;
//             10 (int): a failed remark change of that user; 11 (text): a
//             failed signature change (the signature still in force); 12
//             (text): a notice (a refused troop operation) in a balloon.
//  doAction 13, 14: repaint the contact or the course list; 15: signed out by
//             the service (live window closed, all forms hidden, main window
//             disabled, tray icon hidden, forced-offline notice shown).
//  setFormGeometry moves and resizes the main window.
// The vector forms and the "...Of" forms call the single operation for each
// entry, through this interface.
class IYnMainForm : public CYnWindowForm
{
public:
    typedef std::vector<SharedYnLiveGroupPtr> LiveGroups;
    typedef std::vector<SharedYnLiveItemPtr> LiveItems;
    typedef std::vector<SharedYnImGroupPtr> ContactGroups;
    typedef std::vector<SharedYnUserContactPtr> Contacts;
    typedef std::vector<SharedIYnDialogPtr> Dialogs;
    typedef std::vector<SharedIMTroopPtr> Troops;

    // Course lists
    virtual void clearLiveList() = 0;                                                 // 8
    virtual void addLiveGroup(const SharedYnLiveGroupPtr& group) = 0;                 // 9
    virtual void addLiveGroups(const LiveGroups& groups) = 0;                         // 10
    virtual void updateLiveGroup(const SharedYnLiveGroupPtr& group) = 0;              // 11
    virtual void updateLiveGroups(const LiveGroups& groups) = 0;                      // 12
    virtual void removeLiveGroupOf(const SharedYnLiveGroupPtr& group) = 0;            // 13
    virtual void removeLiveGroup(int groupId) = 0;                                    // 14
    virtual void removeLiveGroups(const LiveGroups& groups) = 0;                      // 15
    virtual void addLiveItem(int groupId, const SharedYnLiveItemPtr& item) = 0;       // 16
    virtual void addLiveItems(int groupId, const LiveItems& items) = 0;               // 17
    virtual void updateLiveItem(int groupId, const SharedYnLiveItemPtr& item) = 0;    // 18
    virtual void updateLiveItems(int groupId, const LiveItems& items) = 0;            // 19
    virtual void removeLiveItemOf(int groupId, const SharedYnLiveItemPtr& item) = 0;  // 20
    virtual void removeLiveItem(int groupId, int liveId) = 0;                         // 21
    virtual void removeLiveItems(int groupId, const LiveItems& items) = 0;            // 22
    virtual void clearLiveGroup(int groupId) = 0;                                     // 23

    // Contact list
    virtual void clearContactList() = 0;                                                   // 24
    virtual void addContactGroup(const SharedYnImGroupPtr& group) = 0;                     // 25
    virtual void addContactGroups(const ContactGroups& groups) = 0;                        // 26
    virtual void updateContactGroup(const SharedYnImGroupPtr& group) = 0;                  // 27
    virtual void updateContactGroups(const ContactGroups& groups) = 0;                     // 28
    virtual void removeContactGroupOf(const SharedYnImGroupPtr& group) = 0;                // 29
    virtual void removeContactGroup(int groupId) = 0;                                      // 30
    virtual void removeContactGroups(const ContactGroups& groups) = 0;                     // 31
    virtual void addContact(int groupId, const SharedYnUserContactPtr& contact) = 0;       // 32
    virtual void addContacts(int groupId, const Contacts& contacts) = 0;                   // 33
    virtual void updateContact(int groupId, const SharedYnUserContactPtr& contact) = 0;    // 34
    virtual void updateContacts(int groupId, const Contacts& contacts) = 0;                // 35
    virtual void removeContact(int groupId, const SharedYnUserContactPtr& contact) = 0;    // 36
    virtual void removeContactOf(int groupId, const SharedYnUserContactPtr& contact) = 0;  // 37
    virtual void removeContacts(int groupId, const Contacts& contacts) = 0;                // 38
    virtual void clearContactGroup(int groupId) = 0;                                       // 39

    // Recent conversations
    virtual void clearSessionList() = 0;                                            // 40
    virtual void addSession(const SharedIYnDialogPtr& dialog) = 0;                  // 41
    virtual void addSessions(const Dialogs& dialogs) = 0;                           // 42
    virtual void updateSession(const SharedIYnDialogPtr& dialog) = 0;               // 43
    virtual void updateSessions(const Dialogs& dialogs) = 0;                        // 44
    virtual void removeSession(const SharedIYnDialogPtr& dialog) = 0;               // 45
    virtual void removeSessions(const Dialogs& dialogs) = 0;                        // 46
    virtual void addCheckMessage(const SharedYnImUserCheckMsgPtr& message) = 0;     // 47
    virtual void updateCheckMessage(const SharedYnImUserCheckMsgPtr& message) = 0;  // 48
    // The most recently added conversation row (empty when there is none).
    virtual SharedIYnDialogPtr lastSessionDialog() = 0;  // 49

    // Troops: status 0 adds the troop, 1 removes it.
    virtual void updateTroop(const SharedIMTroopPtr& troop) = 0;  // 50
    virtual void updateTroops(const Troops& troops) = 0;          // 51
    virtual void repaintList() = 0;                               // 52

    // Live pop-ups of the global message channel.
    virtual void showPopupLive(const SharedYnPopupLivePtr& popup) = 0;   // 53
    virtual void closePopupLive(const SharedYnPopupLivePtr& popup) = 0;  // 54

    // A course list that could not be loaded says so (never "no course")
    // until a reply of the list comes in.
    virtual void setLiveGroupLoadFailed(int groupId, bool failed) = 0;  // 55
    // The same for a friend group's list (its contacts stay) and for the
    // troop list.
    virtual void setContactGroupLoadFailed(int groupId, bool failed) = 0;  // 56
    virtual void setTroopsLoadFailed(bool failed) = 0;                     // 57
};

// ---------------------------------------------------------------------------
// Live room window (id 4)
//  setValue 0 (byte): the signed-in user's verification flag (member list);
//             3 (byte): keep the live window on top.
//  showForm restores a minimised window, else shows it, then activates it;
//  hideForm and closeForm close it with the closing animation.
class IYnLiveForm : public CYnWindowForm
{
public:
    virtual void setRoomInfo(const SharedYnLiveItemPtr& item) = 0;  // 8
    // 0 ordinary viewer (mode 1), 1 host (mode 2), other values mode 3.
    virtual void setRoleMode(int role) = 0;  // 9
    virtual void remindAlreadyOpened() = 0;  // 10
    // The one event entry: dispatches on the record's type (live event code).
    virtual void onLiveEvent(const SharedYnBasePtr& record) = 0;  // 11
    virtual void onVideoFrame2(const SdkVideoFrame* frame) = 0;   // 12: camera stream
    virtual void onVideoFrame1(const SdkVideoFrame* frame) = 0;   // 13: screen-share stream
};

// ---------------------------------------------------------------------------
// Profile cards (ids 5 and 6)
//  setValue 0 (text): error balloon; doAction 1: refresh from the handle.
// The flag is true when the values come from what the client already holds,
// false when they come from the service's reply.
class IYnDataForm : public CYnWindowForm
{
public:
    virtual void setUser(const SharedYnUserContactPtr& user, bool cached) = 0;                  // 8
    virtual void setUserExtend(const std::shared_ptr<_YnUserExtend>& extend, bool cached) = 0;  // 9
    virtual void setUserLogin(const SharedYnUserLoginPtr& user, bool cached) = 0;               // 10
    virtual void setRemark(int userId, const std::wstring& remark) = 0;                         // 11
    virtual void setSignature(int userId, const std::wstring& signature) = 0;                   // 12
    virtual void onSignatureFailed(int userId, const std::wstring& signature) = 0;              // 13
    // The contact lists came or changed (a friend list, a removed friend):
    // the shown user's friend flag is read again. A card opened before the
    // sign-in's friend lists were in shows the user as they now stand.
    virtual void refreshFriend() = 0;  // 14
};

// ---------------------------------------------------------------------------
// Troop card (id 7)
class IYnDataFormTroop : public CYnWindowForm
{
public:
    virtual void openTroop(int troopId) = 0;                                       // 8
    virtual void refreshTroop() = 0;                                               // 9
    virtual void onTroopsLoaded(const std::vector<SharedIMTroopPtr>& troops) = 0;  // 10
    virtual void onTroopChanged(const SharedIMTroopPtr& troop) = 0;                // 11
    virtual void onTroopRequestResult(const SharedIMIOTroopHandlePtr& ack) = 0;    // 12
    // The request id of a pending logo update; -1 reports a failed upload.
    virtual void setPendingRequestId(int requestId) = 0;  // 13
    virtual void setCourseLabel() = 0;                    // 14
};

// ---------------------------------------------------------------------------
// Settings window (id 8)
//  showForm loads the values from the setting handle on the first show.
class IYnSettingForm : public CYnWindowForm
{
public:
    // 8: kind 0 microphones, 1 speakers, 2 cameras, with the current choice.
    virtual void setDeviceList(int kind, const std::vector<_YnSdkDevice>& devices,
                               const _YnSdkDevice& current) = 0;
};

// ---------------------------------------------------------------------------
// Chat window (id 9)
//  setValue 1 (text): a notice (a refused troop operation) in a balloon.
//  doAction 4: flash the window in the task bar when it is not active.
class IYnChatForm : public CYnWindowForm
{
public:
    // 0 list row and avatars, 1 list row and title, 2 list row, 3 title.
    virtual void refreshDialogPage(int what, const SharedIYnDialogPtr& dialog) = 0;  // 8
    virtual void setMessageState(bool failed, const SharedIYnDialogPtr& conversation,
                                 const SharedIYnDialogPtr& sender, int messageId) = 0;  // 9
    virtual void setTroopMemberList(const SharedIYnDialogPtr& dialog,
                                    const SharedIMTroopMemberListPtr& members) = 0;  // 10
    virtual void setPeerLives(const SharedIYnDialogPtr& dialog,
                              const SharedYnImLiveCourseArrayPtr& lives) = 0;           // 11
    virtual void openDialog(const SharedYnImUserMsgPtr& update) = 0;                    // 12
    virtual void updateTroopMembers(const SharedIMTroopMemberListPtr& members) = 0;     // 13
    virtual void updateTroopMember(const SharedIMTroopMemberPtr& member) = 0;           // 14
    virtual void updateTroopMembersAlt(const SharedIMTroopMemberListPtr& members) = 0;  // 15: as 13
    virtual void updateTroopMemberAlt(const SharedIMTroopMemberPtr& member) = 0;        // 16: as 14
    virtual void removeTroopMember(int troopId, int userId) = 0;                        // 17
    virtual void closeTroopDialog(int troopId) = 0;                                     // 18
};

// ---------------------------------------------------------------------------
// Friend-request box (id 10)
class IYnFriendBoxForm : public CYnWindowForm
{
public:
    virtual void addRequest(const SharedYnImIoMessageFriendPtr& request) = 0;  // 8
    virtual void removeRequest(int userId) = 0;                                // 9
    virtual void clearRequests() = 0;                                          // 10
    virtual void updateLoadState() = 0;                                        // 11
};

// ---------------------------------------------------------------------------
// Create-troop wizard (id 13)
class IYnCreateTroop : public CYnWindowForm
{
public:
    virtual void onCreateResult(int status, int groupId, const std::wstring& message) = 0;  // 8
    virtual void onCoursesLoaded() = 0;                                                     // 9
    virtual void setMemberPage(const SharedYnImLiveCourseMemberHeadPtr& page) = 0;          // 10
    virtual void onAddMembersResult(const SharedIMIOTroopHandlePtr& result) = 0;            // 11
};

// ---------------------------------------------------------------------------
// Troop member picker (id 14)
class IYnTroopMember : public CYnWindowForm
{
public:
    virtual void onAddMembersResult(const SharedIMIOTroopHandlePtr& result) = 0;    // 8
    virtual void reservedAction() = 0;                                              // 9: empty
    virtual void setMemberPage(const SharedYnImLiveCourseMemberHeadPtr& page) = 0;  // 10
};

// The student picker: a window part that keeps every default.
class IYnTroopMemberBase : public CYnWindowForm
{
};

// ---------------------------------------------------------------------------
// Tray icon (id 1)
//  setValue 4 (int): connection state; not 1 shows the tray balloon for
//             10000 ms; 5 (text): tool-tip; 6 (int): icon state (0 signed out,
//             1 signed in, 4 signing in), at once unless the icon blinks.
//  doAction 1: quit the event loop; 2: quit the program through the tray
//             handle (asking first while a live or chat window is open);
//             3: open the verification prompt; 7: quit and start the
//             launcher; 8: the menu of a signed-in user; 9: of a signed-out
//             user; 10: close an open verification prompt (its sign-in
//             ended).
//  showForm and hideForm show and hide the tray icon.
class IYnSystemTray : public CYnWindowForm
{
public:
    // Kinds: 0 messages of one conversation, 1 answers to the user's friend
    // requests, 2 friend requests to the user.
    virtual void addMessage(int kind, const SharedYnImUserMsgPtr& item) = 0;  // 8
    virtual void openMessage(const SharedIYnDialogPtr& dialog) = 0;           // 9
    virtual void setMessageState(int kind, int id) = 0;                       // 10
    virtual void setMessageBoxState(int kind, int id) = 0;                    // 11
};

// The tool-tip of the tray icon while nobody is signed in: the product name.
extern const wchar_t* const kYnProductTip;

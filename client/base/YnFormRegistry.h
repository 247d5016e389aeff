#pragma once
// The one process-wide table that binds each registered window (form) and its
// presenter (handle) under a small integer id. Look-ups are safe from any
// thread; the registry does not own the objects.
#include <mycpp/myLock.h>

#include "YnObject.h"

// Form ids: fixed numbers; nothing uses 0 or 15.
enum YnFormId {
    eIdTray = 1,
    eIdLogin = 2,
    eIdMain = 3,
    eIdLive = 4,
    eIdDataBase = 5,
    eIdDataExtend = 6,
    eIdDataTroop = 7,
    eIdSetting = 8,
    eIdChat = 9,
    eIdFriendBox = 10,
    eIdFindFriend = 11,
    eIdInviteFriend = 12,
    eIdCreateTroop = 13,
    eIdTroopMember = 14,
    eIdIm = 16,
};

// Insert or replace, then cross-link form and handle of the same id.
void registerHandle(int id, CYnObjectHandle* handle);
void registerForm(int id, CYnObjectUi* form);
void setFormOf(int id, CYnObjectUi* form);
void setHandleOf(int id, CYnObjectHandle* handle);

// Clear one side of an entry (and the partner's pointer to it); the entry
// stays.
void unregisterForm(int id);
void unregisterHandle(int id);

CYnObjectUi* getForm(int id);
CYnObjectHandle* getHandle(int id);
// A number that names the current registration of the form under the id (0
// when none): a new window registered under the id gets a new number even
// when it happens to live at the old one's address. A reply that was asked
// for one window checks it before it reaches the window.
unsigned formRegistration(int id);

// These call into the windows; they run on the calling thread (the UI thread)
// with the registry unlocked, so a form may use the registry from inside.
void showForm(int id);
void hideForm(int id);
void showAllForms();
void hideAllForms();

// The registry's lock, for callers that must look several entries up as one
// step. Never call into a form while holding it.
mycpp::myLock& formRegistryLock();

// Writes the partner pointers; only the registry uses it.
struct YnRegistryAccess
{
    static void bindHandle(CYnObjectUi* form, CYnObjectHandle* handle) { form->m_handle = handle; }
    static void bindForm(CYnObjectHandle* handle, CYnObjectUi* form) { handle->m_form = form; }
};

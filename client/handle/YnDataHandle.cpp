#include "YnDataHandle.h"

#include <mycpp/myString.h>

#include <QString>

#include "YnCurrentUser.h"
#include "YnErrorMgr.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnLiveMain.h"
#include "YnOpener.h"
#include "YnServices.h"
#include "YnUserRole.h"

namespace {

// A reply finds its card only while that very registration of the window is
// in place; a closed (or replaced) card gets nothing.
IYnDataForm* cardFor(int formId, unsigned card)
{
    return card != 0 && formRegistration(formId) == card ? dynamic_cast<IYnDataForm*>(getForm(formId))
                                                         : nullptr;
}

// The handle that made a request, if it is still registered (tests replace
// handles; the program keeps them for its whole life).
CYnDataHandle* handleFor(int formId, const CYnDataHandle* self)
{
    CYnObjectHandle* handle = getHandle(formId);
    return handle == self ? static_cast<CYnDataHandle*>(handle) : nullptr;
}

}  // namespace

void CYnDataHandle::openUserPage()
{
    const QUrl url = ynCookiePageUrl(CYnHttpMgr::instance().getPageUrl(eHttpUrlUser));
    if (!url.isEmpty()) ynOpenUrl(url);
}

void CYnDataHandle::showUser(int userId)
{
    const unsigned card = formRegistration(m_formId);
    auto* form = dynamic_cast<IYnDataForm*>(getForm());
    int badge = 1;
    const int me = CYnCurrentUser::instance().userId();
    if (userId != 0 && userId != me) {
        if (SharedYnUserContactPtr contact = ynIm()->lookupContact(userId)) {
            if (form) form->setUser(contact, true);
        } else if (SharedYnUserLivePtr liveUser = ynLive()->findUser(userId)) {
            SharedYnUserLoginPtr record = CYnLiveMain::contactToLoginUser(liveUser);
            badge = record->ident;
            if (form) form->setUserLogin(record, true);
        }
    } else {
        SharedYnUserLoginPtr login = CYnCurrentUser::instance().login();
        badge = login->ident;
        if (form) form->setUserLogin(login, true);
        userId = me;
    }
    m_shownUserId = userId;

    const int formId = m_formId;
    const unsigned askedAt = CYnCurrentUser::instance().profileEdits();
    CYnHttpMgr::instance().request(
        eHttpApiMemberView, (L"id=" + std::to_wstring(userId)).c_str(), 0, true, true,
        [card, userId, badge, formId, askedAt](const std::shared_ptr<_YnHttpResult>& result) {
            if (!result || result->code != 0) return;
            auto record = std::dynamic_pointer_cast<_YnUserLogin>(result->data);
            if (!record) return;
            IYnDataForm* target = cardFor(formId, card);
            record->ident = badge;
            // A reply older than a saved edit of one's own profile would show
            // and keep the old values: the card already shows the edit.
            if (userId == CYnCurrentUser::instance().userId() &&
                !CYnCurrentUser::instance().setLoginRead(record, askedAt))
                return;
            if (SharedYnUserContactPtr contact = ynIm()->findContact(record->id))
                record->confirmedFriend = contact->confirmedFriend;
            if (target) target->setUserLogin(record, false);
        });
    requestUserExtend(userId);
}

void CYnDataHandle::requestUserExtend(int userId)
{
    const unsigned card = formRegistration(m_formId);
    const int formId = m_formId;
    CYnHttpMgr::instance().request(
        eHttpApiMember, (L"/" + std::to_wstring(userId) + L"/sales").c_str(), 0, true, true,
        [this, card, userId, formId](const std::shared_ptr<_YnHttpResult>& result) {
            if (!result || result->code != 0) return;
            auto extend = std::dynamic_pointer_cast<_YnUserExtend>(result->data);
            if (!extend) return;
            if (userId == CYnCurrentUser::instance().userId()) CYnCurrentUser::instance().setExtend(*extend);
            // The record names nobody: only the asker knows whose it is. A
            // card re-targeted since (or a replaced handle) takes none of it.
            CYnDataHandle* self = handleFor(formId, this);
            if (!self || self->m_shownUserId != userId) return;
            if (IYnDataForm* target = cardFor(formId, card)) target->setUserExtend(extend, false);
        });
}

void CYnDataHandle::saveProfile(const SharedYnUserLoginPtr& record)
{
    if (!record) return;
    const bool sendInviter =
        record->inviteUserId >= 1 && !(record->extend && !record->extend->inviteUserName.empty());
    // ynHttpParams percent-encodes every value, so "&" or "=" in a name stay
    // inside its own field.
    const std::wstring params =
        sendInviter
            ? ynHttpParams(L"id=%d&gender=%s&username=%s&name=%s&nickname=%s&invite_user_id=%d", record->id,
                           getGenderCode(record->gender), record->username, record->name, record->nickname,
                           record->inviteUserId)
            : ynHttpParams(L"id=%d&gender=%s&username=%s&name=%s&nickname=%s", record->id,
                           getGenderCode(record->gender), record->username, record->name, record->nickname);
    const unsigned card = formRegistration(m_formId);
    const int formId = m_formId;
    CYnHttpMgr::instance().request(
        eHttpApiUserUpdate, params.c_str(), 0, true, true,
        [this, card, record, sendInviter, formId](const std::shared_ptr<_YnHttpResult>& result) {
            IYnDataForm* target = cardFor(formId, card);
            const int code = result ? result->code : 1;
            if (code != 0) {
                // The reply's own text when it has one, else the code's.
                std::wstring text = result && result->data ? result->data->text : std::wstring();
                if (text.empty()) text = CYnErrorMgr::getErrorText(code);
                if (target) target->setStringValue(0, text);
                return;
            }
            if (record->id == CYnCurrentUser::instance().userId()) {
                CYnCurrentUser::instance().setLoginEdited(record);
                // The header shows the name the sign-in put there (its
                // `name`), not the user name the card edits beside it.
                if (auto* main = dynamic_cast<IYnMainForm*>(getForm(eIdMain)))
                    main->setStringValue(4, record->name);
            }
            if (target) target->doAction(1);
            ynLive()->updateUserInfo(record);
            if (sendInviter) {
                if (CYnDataHandle* self = handleFor(formId, this)) self->requestUserExtend(record->id);
            }
        });
}

/*
 * Carries out chat, contact, dialog and group operations, mostly by handing them to the object
 * that ynIm() returns. The methods that do more look a user up in several places, answer a friend
 * request and bring the local copies into line, or upload a group logo and then update the group.
 * No method here keeps state in a field: the changes land in the shared contact and troop objects,
 * the open forms and the local tables. Where a result comes later, a callback captures the shared
 * pointers by value, so the objects outlive the call that started the work.
 */
#include "YnChatHandle.h"

#include <QString>

#include "YnDbContactImpl.h"
#include "YnDbPeers.h"
#include "YnDbRefuse.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnLiveMain.h"
#include "YnOpener.h"
#include "YnServices.h"

// Only key 0 has an effect, and its value must convert to an int; anything else is ignored
// silently. A value of 42 opens the course page address followed by "?id=42", after
// ynCookiePageUrl has turned it into a QUrl. An empty result opens nothing.
void CYnChatHandle::setValue(int key, const CYnValue& value)
{
    if (key != 0) return;
    bool ok = false;
    const int courseId = value.toInt(&ok);
    if (!ok) return;
    const std::wstring course =
        CYnHttpMgr::instance().getPageUrl(eHttpUrlCourseView) + L"?id=" + std::to_wstring(courseId);
    const QUrl url = ynCookiePageUrl(course);
    if (!url.isEmpty()) ynOpenUrl(url);
}

// Tries the cheapest source first: the contact list, then the live users, then the server. A
// contact who is not a friend is returned only with localOnly; otherwise the search goes on past
// it. The callback is used only on the server path, where the return value is null, so a caller
// must handle both: a non-null result means the callback will not run.
SharedYnUserContactPtr CYnChatHandle::resolveUser(int userId, const UserCallback& callback, bool localOnly)
{
    SharedYnUserContactPtr contact = ynIm()->lookupContact(userId);
    if (contact && contact->isFriend) return contact;
    if (localOnly) return contact;
    if (SharedYnUserLivePtr liveUser = ynLive()->findUser(userId))
        return CYnLiveMain::liveUserToContact(liveUser);

    // The callback is copied into the lambda because the parameter is only a reference and may be
    // gone when the answer arrives. A missing result, a code other than 0 or data of another type
    // all reach it as a null contact.
    CYnHttpMgr::instance().request(
        eHttpApiMemberView, (L"id=" + std::to_wstring(userId)).c_str(), 0, true, true,
        [callback](const std::shared_ptr<_YnHttpResult>& result) {
            if (!callback) return;
            auto login =
                result && result->code == 0 ? std::dynamic_pointer_cast<_YnUserLogin>(result->data) : nullptr;
            callback(login ? CYnLiveMain::loginUserToContact(login) : nullptr);
        });
    return nullptr;
}

int CYnChatHandle::countHistoryMessages(const SharedIYnDialogPtr& dialog)
{
    return ynIm()->countHistoryMessages(dialog);
}

std::vector<SharedYnImGroupPtr> CYnChatHandle::getFriendGroups()
{
    return ynIm()->getFriendGroups();
}

// The order of the arguments differs from ynIm()'s, and the message id becomes unsigned on the
// way; sendTextMessage reorders them too.
void CYnChatHandle::sendImageMessage(int messageId, int destId, const std::wstring& path, bool isTroop)
{
    ynIm()->sendImageMessage(isTroop, path, static_cast<unsigned>(messageId), destId);
}

void CYnChatHandle::reservedNotify(int, int, int, int, int, int) {}
void CYnChatHandle::reservedRequest(int, int, int, int, int, int) {}

void CYnChatHandle::sendTextMessage(int messageId, int destId, const std::wstring& text, bool isTroop)
{
    ynIm()->sendTextMessage(static_cast<unsigned>(messageId), text, destId, isTroop);
}

void CYnChatHandle::openUserDialog(int userId)
{
    openDialog(ynIm()->getDialog(false, userId));
}

void CYnChatHandle::openDialog(const SharedIYnDialogPtr& dialog)
{
    ynIm()->openDialog(dialog);
}

// The form registry lock is held until the dialogs have been reopened, not just while a form is
// looked up.
void CYnChatHandle::reopenDialogs()
{
    mycpp::myAutoLock guard(formRegistryLock());
    ynIm()->reopenDialogs();
}

void CYnChatHandle::closeDialog(const SharedIYnDialogPtr& dialog)
{
    ynIm()->closeDialog(dialog);
}

void CYnChatHandle::closeAllDialogs()
{
    ynIm()->closeAllDialogs();
}

void CYnChatHandle::applyAddFriend(int toUser, const std::wstring& remark)
{
    ynIm()->applyAddFriend(toUser, remark);
}

void CYnChatHandle::removeFriend(int groupId, int friendId, bool removeMyself)
{
    ynIm()->removeFriend(groupId, friendId, removeMyself);
}

void CYnChatHandle::findDialog(const SharedIYnDialogPtr& dialog)
{
    ynIm()->findDialog(dialog);
}

// Sends answer 2, the refusal that responseApplyAddFriendThen also sends, but without reporting an
// outcome. No local data changes.
void CYnChatHandle::responseApplyAddFriend(const SharedYnUserContactPtr& contact, const std::wstring& remark)
{
    if (!contact) return;
    ynIm()->responseApplyAddFriend(contact->id, remark, 2, std::wstring());
}

// Sends the acceptance (4) and applies it locally at once, without waiting for the outcome. Use
// responseApplyAddFriendToGroupThen when the local changes must depend on the server's status.
void CYnChatHandle::responseApplyAddFriendToGroup(int groupId, const SharedYnUserContactPtr& contact)
{
    if (!contact) return;
    ynIm()->responseApplyAddFriend(contact->id, std::wstring(), 4, std::wstring());
    // Set before the contact is handed on, so the main form, the group and the table all receive
    // it already confirmed.
    contact->confirmedFriend = 1;
    if (auto* main = dynamic_cast<IYnMainForm*>(getForm(eIdMain))) main->addContact(groupId, contact);
    ynIm()->addFriendToGroup(groupId, contact);
    CYnDbContactImpl().setItem(contact, groupId);
}

// Accepts like responseApplyAddFriendToGroup, but touches the form, the group and the table only
// when the status is 0. A null contact sends nothing and reports -1 through done before the method
// returns.
void CYnChatHandle::responseApplyAddFriendToGroupThen(int groupId, const SharedYnUserContactPtr& contact,
                                                      const AnswerDone& done)
{
    if (!contact) {
        if (done) done(-1, std::wstring());
        return;
    }
    ynIm()->answerFriendRequest(contact->id, std::wstring(), 4, std::wstring(),
                                [groupId, contact, done](int status, const std::wstring& message) {
                                    if (status == 0) {
                                        contact->confirmedFriend = 1;
                                        // With no main form open the cast gives null and only this
                                        // step is skipped; the group and the table are still
                                        // updated.
                                        if (auto* main = dynamic_cast<IYnMainForm*>(getForm(eIdMain)))
                                            main->addContact(groupId, contact);
                                        ynIm()->addFriendToGroup(groupId, contact);
                                        CYnDbContactImpl().setItem(contact, groupId);
                                    }
                                    // Runs for failures too, and last, so on success the caller
                                    // already finds the contact in its group.
                                    if (done) done(status, message);
                                });
}

void CYnChatHandle::responseApplyAddFriendThen(const SharedYnUserContactPtr& contact,
                                               const std::wstring& remark, const AnswerDone& done)
{
    if (!contact) {
        if (done) done(-1, std::wstring());
        return;
    }
    // A refusal changes nothing here; the caller records it once accepted.
    ynIm()->answerFriendRequest(contact->id, remark, 2, std::wstring(), done);
}

void CYnChatHandle::updateProfile(const std::wstring& signature)
{
    ynIm()->updateProfile(signature);
}

void CYnChatHandle::setFriendRemark(const std::wstring& remark, int userId)
{
    ynIm()->setFriendRemark(remark, userId);
}

void CYnChatHandle::updateFriend(int userId, int groupId, const std::wstring& remark)
{
    ynIm()->updateFriend(userId, groupId, remark);
}

int CYnChatHandle::loadHistoryMessages(Messages& out, const SharedIYnDialogPtr& dialog)
{
    return ynIm()->loadHistoryMessages(out, dialog);
}

void CYnChatHandle::readHistoryThen(const SharedIYnDialogPtr& dialog, const YnHistoryRead& read,
                                    const YnHistoryDone& done, const std::function<void()>& stalled)
{
    ynIm()->readHistory(dialog, read, done, stalled);
}

void CYnChatHandle::createGroup(const std::wstring& name, const std::wstring& avatarLocal, int autoJoin,
                                int liveCourseId, const SharedIds& members)
{
    ynIm()->createGroup(name, avatarLocal, autoJoin, liveCourseId, members);
}

int CYnChatHandle::addGroupMember(int groupId, int userId)
{
    return ynIm()->addGroupMember(groupId, std::vector<int>{userId});
}

// A null list is passed on as an empty one, so the call is still made and its result returned.
int CYnChatHandle::addGroupMembers(int groupId, const SharedIds& userIds)
{
    return ynIm()->addGroupMember(groupId, userIds ? *userIds : std::vector<int>());
}

int CYnChatHandle::removeGroupMember(int groupId, int memberId)
{
    return ynIm()->removeGroupMember(groupId, memberId);
}

void CYnChatHandle::removeGroup(int groupId)
{
    ynIm()->removeGroup(groupId);
}

void CYnChatHandle::getLiveCourse()
{
    ynIm()->getLiveCourse();
}

void CYnChatHandle::getLiveCourseInfo(const SharedIMTroopPtr& troop)
{
    ynIm()->getLiveCourseInfo(troop);
}

void CYnChatHandle::getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& query)
{
    ynIm()->getLiveCourseMember(query);
}

int CYnChatHandle::updateGroup(int groupId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                               int tempChat)
{
    return ynIm()->updateGroup(groupId, name, logo, autoJoin, tempChat);
}

int CYnChatHandle::updateGroupMember(int groupId, int memberId, const std::wstring& classNick, int forbid,
                                     int role)
{
    return ynIm()->updateGroupMember(groupId, memberId, classNick, forbid, role);
}

// Works in two stages: the image is uploaded first, and only the address it yields is sent as the
// group's logo. A failed upload leaves the troop unchanged.
void CYnChatHandle::uploadImage(const SharedIMTroopPtr& troop, const std::wstring& path)
{
    if (!troop) return;
    ynIm()->uploadImage(path, [troop](bool ok, const std::wstring& url) {
        // Looked up when the upload ends, not when it starts, because the card may have been
        // closed or opened meanwhile. Without a card the logo is still updated.
        auto* card = dynamic_cast<IYnDataFormTroop*>(getForm(eIdDataTroop));
        if (!ok) {
            // No update request follows a failed upload, so the card gets -1 in place of a request
            // id.
            if (card) card->setPendingRequestId(-1);
            return;
        }
        // Must come before downloadTroopLogo, which is given only the troop and no address.
        troop->logo = url;
        const int requestId = ynIm()->updateGroup(troop->id, std::wstring(), url, -9999, -9999);
        if (card) card->setPendingRequestId(requestId);
        ynIm()->downloadTroopLogo(troop);
    });
}

SharedIYnDialogPtr CYnChatHandle::getSelfDialog()
{
    return ynIm()->getSelfDialog();
}

void CYnChatHandle::mergeTroop(const SharedIMTroopPtr& troop)
{
    ynIm()->mergeTroop(troop);
}

// Brings the refuse list into line with contact->refused, which the caller sets beforehand: true
// adds the contact's id, false removes it. The flag itself is not changed here.
void CYnChatHandle::setRefuse(const SharedYnUserContactPtr& contact)
{
    if (!contact) return;
    if (contact->refused)
        CYnDbRefuse::instance().add(contact->id);
    else
        CYnDbRefuse::instance().remove(contact->id);
}

/*
 * Declares the chat window's operations as overrides of IYnChatHandle, so callers holding the
 * interface reach them by virtual dispatch. The class adds no data members: dialogs, contacts and
 * groups come in as shared pointers or ids with each call, and no result is kept here between
 * calls. Requests come in two shapes: plain ones that return at once or return nothing, and ones
 * that take a callback for an answer that arrives through it.
 */
#pragma once
// The chat window's presenter (id 9): resolves users, opens and closes
// conversations, sends messages, manages friends and troops and reaches the
// messaging service's course requests. Almost everything forwards to the
// messaging service; resolving a user and the troop-logo upload carry logic
// of their own.
#include "YnHandles.h"

// The two using declarations matter because a derived class that declares a function hides every
// base overload of the same name. Without them, a call through CYnChatHandle to another
// addGroupMember or addGroupMembers form of the interface would not compile, while the same call
// through IYnChatHandle would.
class CYnChatHandle : public IYnChatHandle
{
public:
    using IYnChatHandle::addGroupMember;
    using IYnChatHandle::addGroupMembers;

    void setValue(int key, const CYnValue& value) override;
    SharedYnUserContactPtr resolveUser(int userId, const UserCallback& callback, bool localOnly) override;
    int countHistoryMessages(const SharedIYnDialogPtr& dialog) override;
    std::vector<SharedYnImGroupPtr> getFriendGroups() override;
    // destId does not say by itself what it identifies; isTroop has to match it, here and in
    // sendTextMessage.
    void sendImageMessage(int messageId, int destId, const std::wstring& path, bool isTroop) override;
    void reservedNotify(int, int, int, int, int, int) override;
    void reservedRequest(int, int, int, int, int, int) override;
    void sendTextMessage(int messageId, int destId, const std::wstring& text, bool isTroop) override;
    void openUserDialog(int userId) override;
    void openDialog(const SharedIYnDialogPtr& dialog) override;
    void reopenDialogs() override;
    void closeDialog(const SharedIYnDialogPtr& dialog) override;
    void closeAllDialogs() override;
    void applyAddFriend(int toUser, const std::wstring& remark) override;
    void removeFriend(int groupId, int friendId, bool removeMyself) override;
    void findDialog(const SharedIYnDialogPtr& dialog) override;
    void responseApplyAddFriend(const SharedYnUserContactPtr& contact, const std::wstring& remark) override;
    void responseApplyAddFriendToGroup(int groupId, const SharedYnUserContactPtr& contact) override;
    // Overloads are avoided by the Then suffix: this form and responseApplyAddFriendThen take the
    // same arguments as their plain namesakes plus a done callback.
    void responseApplyAddFriendToGroupThen(int groupId, const SharedYnUserContactPtr& contact,
                                           const AnswerDone& done) override;
    void responseApplyAddFriendThen(const SharedYnUserContactPtr& contact, const std::wstring& remark,
                                    const AnswerDone& done) override;
    void updateProfile(const std::wstring& signature) override;
    void setFriendRemark(const std::wstring& remark, int userId) override;
    void updateFriend(int userId, int groupId, const std::wstring& remark) override;
    int loadHistoryMessages(Messages& out, const SharedIYnDialogPtr& dialog) override;
    // Unlike loadHistoryMessages, which fills the caller's list and returns a number, this form
    // hands over its outcome through three separate callbacks.
    void readHistoryThen(const SharedIYnDialogPtr& dialog, const YnHistoryRead& read,
                         const YnHistoryDone& done, const std::function<void()>& stalled) override;
    void createGroup(const std::wstring& name, const std::wstring& avatarLocal, int autoJoin,
                     int liveCourseId, const SharedIds& members) override;
    int addGroupMember(int groupId, int userId) override;
    int addGroupMembers(int groupId, const SharedIds& userIds) override;
    int removeGroupMember(int groupId, int memberId) override;
    void removeGroup(int groupId) override;
    void getLiveCourse() override;
    void getLiveCourseInfo(const SharedIMTroopPtr& troop) override;
    void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& query) override;
    int updateGroup(int groupId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                    int tempChat) override;
    int updateGroupMember(int groupId, int memberId, const std::wstring& classNick, int forbid,
                          int role) override;
    void uploadImage(const SharedIMTroopPtr& troop, const std::wstring& path) override;
    SharedIYnDialogPtr getSelfDialog() override;
    void mergeTroop(const SharedIMTroopPtr& troop) override;
    void setRefuse(const SharedYnUserContactPtr& contact) override;
};

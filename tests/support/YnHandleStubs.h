/*
 * Supplies neutral presenter bases and a scope guard that puts a presenter into the handle
 * registry. A test derives from a stub, overrides the operations it cares about and gives the
 * object to a RegisteredHandle, which makes it reachable by id until the guard is destroyed. The
 * stubs hold no state and call no callbacks, so an answer expected through a callback has to come
 * from an override. The presenter should be created before its guard and destroyed after it.
 */
#pragma once
// Presenters that do nothing: every operation of the chat and the live room
// presenter returns at once with an empty answer (0, false, null, ""). A
// test's fake derives from one and overrides only what it records or
// answers. And a test's presenter registered under its id for a while.
//
// Header only; include it from a test that sees the client's handle headers.
#include <string>
#include <vector>

#include "YnFormRegistry.h"
#include "YnHandles.h"

namespace lctest {

// The using lines keep IYnChatHandle's other overloads of these two names callable through the
// stub; the overrides below would otherwise hide them. If the interface gains a pure virtual
// method, add an empty override here, or the fakes that derive from this become abstract and stop
// compiling.
struct ChatHandleStub : public IYnChatHandle
{
    using IYnChatHandle::addGroupMember;
    using IYnChatHandle::addGroupMembers;

    // Neither the return value nor the callback delivers a user, so code that waits for the
    // callback needs an override that calls it.
    SharedYnUserContactPtr resolveUser(int, const UserCallback&, bool) override { return nullptr; }
    int countHistoryMessages(const SharedIYnDialogPtr&) override { return 0; }
    std::vector<SharedYnImGroupPtr> getFriendGroups() override { return {}; }
    void sendImageMessage(int, int, const std::wstring&, bool) override {}
    void reservedNotify(int, int, int, int, int, int) override {}
    void reservedRequest(int, int, int, int, int, int) override {}
    void sendTextMessage(int, int, const std::wstring&, bool) override {}
    void openUserDialog(int) override {}
    void openDialog(const SharedIYnDialogPtr&) override {}
    void reopenDialogs() override {}
    void closeDialog(const SharedIYnDialogPtr&) override {}
    void closeAllDialogs() override {}
    void applyAddFriend(int, const std::wstring&) override {}
    void removeFriend(int, int, bool) override {}
    void findDialog(const SharedIYnDialogPtr&) override {}
    void responseApplyAddFriend(const SharedYnUserContactPtr&, const std::wstring&) override {}
    void responseApplyAddFriendToGroup(int, const SharedYnUserContactPtr&) override {}
    void updateProfile(const std::wstring&) override {}
    void setFriendRemark(const std::wstring&, int) override {}
    void updateFriend(int, int, const std::wstring&) override {}
    // The message container is left as the caller passed it, so entries already in it stay
    // although the count returned is 0.
    int loadHistoryMessages(Messages&, const SharedIYnDialogPtr&) override { return 0; }
    void createGroup(const std::wstring&, const std::wstring&, int, int, const SharedIds&) override {}
    // A fake that overrides this name again hides the other overloads once more and needs a using
    // line of its own. The same holds for addGroupMembers.
    int addGroupMember(int, int) override { return 0; }
    int addGroupMembers(int, const SharedIds&) override { return 0; }
    int removeGroupMember(int, int) override { return 0; }
    void removeGroup(int) override {}
    void getLiveCourse() override {}
    void getLiveCourseInfo(const SharedIMTroopPtr&) override {}
    void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr&) override {}
    int updateGroup(int, const std::wstring&, const std::wstring&, int, int) override { return 0; }
    int updateGroupMember(int, int, const std::wstring&, int, int) override { return 0; }
    void uploadImage(const SharedIMTroopPtr&, const std::wstring&) override {}
    SharedIYnDialogPtr getSelfDialog() override { return nullptr; }
    void mergeTroop(const SharedIMTroopPtr&) override {}
    void setRefuse(const SharedYnUserContactPtr&) override {}
};

// Every bool answer is false, so operations such as setCamera or sendReward look refused by
// default, and a test of the success path has to override them.
struct LiveHandleStub : public IYnLiveHandle
{
    bool getChatValue() override { return false; }
    bool getLiveMgrFlagFirst() override { return false; }
    bool getLiveMgrFlagSecond() override { return false; }
    bool getLiveMgrFlagThird() override { return false; }
    bool getSdkFlagFirst() override { return false; }
    bool getSdkFlagSecond() override { return false; }
    SharedYnUserLivePtr findUser(int) override { return nullptr; }
    int getLiveId() override { return 0; }
    std::wstring getCurrentLive() override { return {}; }
    std::wstring getCourseUrl() override { return {}; }
    std::wstring getCourseIdUrl() override { return {}; }
    std::wstring getLiveUrl() override { return {}; }
    void requestUserFansMedal() override {}
    void selectFansMedal(int) override {}
    void requestVipList() override {}
    void requestVoteList() override {}
    void sendTreasure(const SharedYnBasePtr&) override {}
    void digTreasure() override {}
    void digTreasureInfo(int) override {}
    int getRewardTargetId() override { return 0; }
    int getDeviceState(int) override { return 0; }
    void setVolume(int, int) override {}
    // The callback is dropped, so no score arrives unless a derived fake calls it.
    void getUserScore(const ReplyCallback&) override {}
    // Each call gives the same empty key. A test that tells messages or images apart by key has to
    // override this with distinct values.
    std::wstring makeUniqueKey() override { return {}; }
    bool sendReward(const std::wstring&, double) override { return false; }
    void sendGiftExchange(const std::wstring&, int, int) override {}
    void commitMark(int, int, const std::wstring&) override {}
    void sendMessage(int, const std::wstring&, const std::wstring&) override {}
    void reloadImage(const std::wstring&) override {}
    void sendDuang(int, int) override {}
    void sendReply(int, const std::wstring&) override {}
    void customReply(int, int, const std::wstring&) override {}
    void setShareScreen(int, int, int, int) override {}
    void closeLiveCourse() override {}
    void controlLive(bool) override {}
    void controlHandsUp(bool) override {}
    void handsUp(bool) override {}
    void forbid(int, bool) override {}
    void allowSpeak(int, bool) override {}
    bool setDevice(int, bool) override { return false; }
    bool setAudioEnabled(bool) override { return false; }
    bool setCamera(bool, bool) override { return false; }
    bool setScreenShare(bool, int, int, int, int, bool) override { return false; }
    bool changeScreenShareSize(int, int, int, int) override { return false; }
};

// Registers `handle` under `id` for the life of the object.
class RegisteredHandle
{
public:
    // Takes no ownership: nothing here deletes `handle`. Declare the presenter before this object,
    // since locals are destroyed in reverse order and the id is then withdrawn while the presenter
    // still exists.
    RegisteredHandle(int id, CYnObjectHandle* handle) : m_id(id) { registerHandle(id, handle); }
    // Withdraws by id, not by pointer, so it does not check which presenter the id stands for at
    // that moment. Avoid overlapping two of these on one id.
    ~RegisteredHandle() { unregisterHandle(m_id); }
    // A copy would unregister the same id a second time, and the first of the two to go would
    // withdraw the presenter while the other still counts on it.
    RegisteredHandle(const RegisteredHandle&) = delete;
    RegisteredHandle& operator=(const RegisteredHandle&) = delete;

private:
    // Constant, so the destructor withdraws exactly the id that the constructor registered.
    const int m_id;
};

}  // namespace lctest

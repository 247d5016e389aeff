#pragma once
// Recording presenters for the member menu: the live presenter answers the
// room state the menu reads (presenting, living teacher, room users) and
// records the speech requests; the chat presenter holds the contacts.
#include <map>
#include <string>
#include <vector>

#include "YnHandles.h"

namespace lftest {

struct FakeLive : public IYnLiveHandle
{
    bool presenting = false;
    int livingTeacher = 0;
    std::map<int, SharedYnUserLivePtr> users;
    std::vector<std::string> calls;

    bool getChatValue() override { return false; }
    bool getLiveMgrFlagFirst() override { return presenting; }
    bool getLiveMgrFlagSecond() override { return false; }
    bool getLiveMgrFlagThird() override { return false; }
    bool getSdkFlagFirst() override { return false; }
    bool getSdkFlagSecond() override { return false; }
    SharedYnUserLivePtr findUser(int userId) override
    {
        auto found = users.find(userId);
        return found == users.end() ? nullptr : found->second;
    }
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
    int getRewardTargetId() override { return livingTeacher; }
    int getDeviceState(int) override { return 0; }
    void setVolume(int, int) override {}
    void getUserScore(const ReplyCallback&) override {}
    std::wstring makeUniqueKey() override { return {}; }
    void sendReward(const std::wstring&, double) override {}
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
    void forbid(int userId, bool on) override
    {
        calls.push_back("forbid(" + std::to_string(userId) + "," + (on ? "1" : "0") + ")");
    }
    void allowSpeak(int userId, bool allow) override
    {
        calls.push_back("allowSpeak(" + std::to_string(userId) + "," + (allow ? "1" : "0") + ")");
    }
    bool setDevice(int, bool) override { return false; }
    bool setAudioEnabled(bool) override { return false; }
    bool setCamera(bool, bool) override { return false; }
    bool setScreenShare(bool, int, int, int, int, bool) override { return false; }
    bool changeScreenShareSize(int, int, int, int) override { return false; }
};

struct FakeChatHandle : public IYnChatHandle
{
    std::map<int, SharedYnUserContactPtr> contacts;
    std::vector<int> opened;

    SharedYnUserContactPtr resolveUser(int userId, const UserCallback&, bool) override
    {
        auto found = contacts.find(userId);
        return found == contacts.end() ? nullptr : found->second;
    }
    int countHistoryMessages(const SharedIYnDialogPtr&) override { return 0; }
    std::vector<SharedYnImGroupPtr> getFriendGroups() override { return {}; }
    void sendImageMessage(int, int, const std::wstring&, bool) override {}
    void reservedNotify(int, int, int, int, int, int) override {}
    void reservedRequest(int, int, int, int, int, int) override {}
    void sendTextMessage(int, int, const std::wstring&, bool) override {}
    void openUserDialog(int userId) override { opened.push_back(userId); }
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
    int loadHistoryMessages(Messages&, const SharedIYnDialogPtr&) override { return 0; }
    void createGroup(const std::wstring&, const std::wstring&, int, int, const SharedIds&) override {}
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

}  // namespace lftest

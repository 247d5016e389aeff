/*
 * Gives the room window one interface over several objects it need not know: the live service, the
 * room's chat, its media and the SDK. The class holds no data of its own, so each query reads the
 * current state and may change between two calls.
 */
#pragma once
// The live room window's presenter (id 4): a thin facade over the live
// service. Operations on the open room's chat and media hold the live lock
// while they look the per-room object up and call it, and do nothing
// (false, 0, "") while no room is open.
#include "YnHandles.h"

// Commands that return void give no sign of whether a room was there to receive them; the bool
// ones report false in that case. Integer arguments such as action, device, type, kind and op are
// codes private to the method that takes them, so the same number means different things in
// different methods.
class CYnLiveHandle : public IYnLiveHandle
{
public:
    void doAction(int action) override;
    bool getChatValue() override;
    bool getLiveMgrFlagFirst() override;
    bool getLiveMgrFlagSecond() override;
    bool getLiveMgrFlagThird() override;
    bool getSdkFlagFirst() override;
    bool getSdkFlagSecond() override;
    SharedYnUserLivePtr findUser(int userId) override;
    int getLiveId() override;
    std::wstring getCurrentLive() override;
    std::wstring getCourseUrl() override;
    std::wstring getCourseIdUrl() override;
    std::wstring getLiveUrl() override;
    void requestUserFansMedal() override;
    void selectFansMedal(int medalId) override;
    void requestVipList() override;
    void requestVoteList() override;
    void sendTreasure(const SharedYnBasePtr& treasure) override;
    void digTreasure() override;
    void digTreasureInfo(int unused) override;
    int getRewardTargetId() override;
    int getDeviceState(int device) override;
    void setVolume(int device, int volume) override;
    void getUserScore(const ReplyCallback& callback) override;
    // Needs no open room: the key is built from the signed-in user's id and the clock.
    std::wstring makeUniqueKey() override;
    bool sendReward(const std::wstring& serial, double amount) override;
    void sendGiftExchange(const std::wstring& serial, int count, int giftType) override;
    void commitMark(int teacherUid, int score, const std::wstring& review) override;
    void sendMessage(int type, const std::wstring& extra, const std::wstring& text) override;
    void reloadImage(const std::wstring& key) override;
    void sendDuang(int kind, int count) override;
    void sendReply(int unused, const std::wstring& content) override;
    void customReply(int action, int id, const std::wstring& text) override;
    void setShareScreen(int op, int id, int width, int height) override;
    void closeLiveCourse() override;
    void controlLive(bool on) override;
    void controlHandsUp(bool on) override;
    void handsUp(bool raise) override;
    void forbid(int userId, bool on) override;
    void allowSpeak(int userId, bool allow) override;
    // Devices are numbered 1 to 3, as in getDeviceState and setVolume.
    bool setDevice(int device, bool on) override;
    bool setAudioEnabled(bool on) override;
    bool setCamera(bool on, bool withPush) override;
    // x and y are the top left corner, and width and height are a size, not the opposite corner.
    bool setScreenShare(bool on, int x, int y, int width, int height, bool withPush) override;
    bool changeScreenShareSize(int x, int y, int width, int height) override;
};

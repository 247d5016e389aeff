#pragma once
// Recording presenters for the member menu: the live presenter answers the
// room state the menu reads (presenting, living teacher, room users) and
// records the speech requests; the chat presenter holds the contacts.
#include <map>
#include <string>
#include <vector>

#include "YnHandleStubs.h"
#include "YnHandles.h"

namespace lftest {

struct FakeLive : public lctest::LiveHandleStub
{
    bool presenting = false;
    int livingTeacher = 0;
    std::map<int, SharedYnUserLivePtr> users;
    std::vector<std::string> calls;

    bool getLiveMgrFlagFirst() override { return presenting; }
    SharedYnUserLivePtr findUser(int userId) override
    {
        auto found = users.find(userId);
        return found == users.end() ? nullptr : found->second;
    }
    int getRewardTargetId() override { return livingTeacher; }
    void forbid(int userId, bool on) override
    {
        calls.push_back("forbid(" + std::to_string(userId) + "," + (on ? "1" : "0") + ")");
    }
    void allowSpeak(int userId, bool allow) override
    {
        calls.push_back("allowSpeak(" + std::to_string(userId) + "," + (allow ? "1" : "0") + ")");
    }
};

struct FakeChatHandle : public lctest::ChatHandleStub
{
    std::map<int, SharedYnUserContactPtr> contacts;
    std::vector<int> opened;

    SharedYnUserContactPtr resolveUser(int userId, const UserCallback&, bool) override
    {
        auto found = contacts.find(userId);
        return found == contacts.end() ? nullptr : found->second;
    }
    void openUserDialog(int userId) override { opened.push_back(userId); }
};

}  // namespace lftest

#pragma once
// The room chat's test kit: socket.io values written as JSON, a receiver
// that keeps every record the chat hands on, a room (user map and own
// flags) the test fills, and a chat client that never connects, whose
// handlers the tests feed directly.
#include <gtest/gtest.h>
#include <json/json.h>
#include <mycpp/datetime.h>
#include <mycpp/myString.h>

#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RecordInbox.h"
#include "TestEnv.h"
#include "YnCurrentUser.h"
#include "YnHttpMgr.h"
#include "YnLiveChatImpl.h"
#include "YnLiveRecords.h"
#include "YnUserRole.h"

namespace livechat {

// Waits on the UI thread's events; bounds fit a loaded machine.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    return lctest::pumpUntil(done, ms);
}

// A socket.io value from JSON text (integers stay integers).
inline sio::message::ptr fromJsonValue(const Json::Value& v)
{
    switch (v.type()) {
        case Json::nullValue:
            return sio::null_message::create();
        case Json::intValue:
        case Json::uintValue:
            return sio::int_message::create(v.asInt64());
        case Json::realValue:
            return sio::double_message::create(v.asDouble());
        case Json::stringValue:
            return sio::string_message::create(v.asString());
        case Json::booleanValue:
            return sio::bool_message::create(v.asBool());
        case Json::arrayValue: {
            auto a = sio::array_message::create();
            for (const auto& e : v) std::static_pointer_cast<sio::array_message>(a)->push(fromJsonValue(e));
            return a;
        }
        case Json::objectValue: {
            auto o = sio::object_message::create();
            for (const auto& key : v.getMemberNames())
                std::static_pointer_cast<sio::object_message>(o)->insert(key, fromJsonValue(v[key]));
            return o;
        }
    }
    return nullptr;
}

inline sio::message::ptr js(const std::string& text)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        ADD_FAILURE() << "bad JSON in the test: " << text;
        return nullptr;
    }
    return fromJsonValue(root);
}

// The records handed on, in order (any thread).
using Recorder = lctest::RecordInbox;

// The room as the test sets it.
class FakeRoom : public IYnLiveChatRoom
{
public:
    SharedYnUserLivePtr findUser(int userId) override
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& u : users)
            if (u->id == userId) return std::make_shared<_YnUserLive>(*u);
        return nullptr;
    }
    bool myLiveControl() override { return liveControl; }
    bool myHandsUpControl() override { return handsUpControl; }
    bool isHandsUp() override { return handsUp; }
    bool isSpeaking() override { return speaking; }
    bool mediaPushesNothing() override { return pushesNothing; }

    void addUser(int id, const std::wstring& name, int vipPlace = 0)
    {
        auto u = std::make_shared<_YnUserLive>();
        u->id = id;
        u->name = name;
        u->vipPlace = vipPlace;
        std::lock_guard<std::mutex> guard(lock);
        users.push_back(u);
    }

    std::mutex lock;
    std::vector<SharedYnUserLivePtr> users;
    bool liveControl = false;
    bool handsUpControl = false;
    bool handsUp = false;
    bool speaking = false;
    bool pushesNothing = false;
};

inline void setOwnUser(int id, const std::wstring& name = L"me", const std::wstring& nick = L"nick")
{
    auto login = std::make_shared<_YnUserLogin>();
    login->id = id;
    login->name = name;
    login->nickname = nick;
    CYnCurrentUser::instance().setLogin(login, true);
}

inline SharedYnLiveItemPtr makeItem(int type, int liveId, int realId = 0)
{
    auto item = std::make_shared<_YnLiveItem>();
    item->type = type;
    item->liveId = liveId;
    item->realId = realId;
    item->scheduleId = 9301;
    item->liveName = L"直播课";
    item->teacher = L"Bob Li";
    return item;
}

// A chat that never connects, on the given room.
struct OfflineChat
{
    explicit OfflineChat(const SharedYnLiveItemPtr& item = makeItem(2, 3021),
                         std::shared_ptr<FakeRoom> r = std::make_shared<FakeRoom>())
        : room(std::move(r))
    {
        CYnLiveChatImpl::Options options;
        options.connect = false;
        options.room = room;
        chat = std::make_unique<CYnLiveChatImpl>(item, recorder.receiver(), options);
        initial = recorder.size();
    }
    ~OfflineChat()
    {
        if (chat && CYnLiveChatImpl::pendingCount() > 0) {
            chat.release();  // left: owned by the pending list now
            CYnLiveChatImpl::releasePending();
        }
    }
    // Feeds one listener with data written as JSON.
    void feed(void (CYnLiveChatImpl::*handler)(const std::string&, const sio::message::ptr&, bool,
                                               sio::message::list&),
              const std::string& json)
    {
        sio::message::list ack;
        (chat.get()->*handler)("event", js(json), false, ack);
    }
    // The quick replies' load answers from the database worker whenever it
    // is ready: left out here.
    std::vector<int> codes()
    {
        std::vector<int> all = recorder.codesAfter(initial);
        all.erase(std::remove(all.begin(), all.end(), int(eLiveEventCustomReply)), all.end());
        return all;
    }

    Recorder recorder;
    std::shared_ptr<FakeRoom> room;
    std::unique_ptr<CYnLiveChatImpl> chat;
    std::size_t initial = 0;
};

}  // namespace livechat

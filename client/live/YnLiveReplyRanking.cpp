#include "YnLiveReplyRanking.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "YnErrorMgr.h"
#include "YnLiveApiRecords.h"
#include "YnLiveReply.h"

using ynjson::intOf;
using ynjson::readStatus200;
using ynjson::textOf;

int parseNobleListReply(Json::Value&& root, YnVipDataArrayWrap& record)
{
    const int envelope = readStatus200(root, record);
    if (envelope >= 0) return envelope;
    const Json::Value& data = jsonMember(root, "data");
    if (data.isNull()) return 3;
    if (!jsonMember(data, "_items").isArray()) return 0;
    // The reply is the reader's to use up: each entry is freed as soon as it
    // is read, while its nodes are still in the cache, and the next entry's
    // texts reuse that memory (rather than the whole tree going cold at the
    // end, and the texts taking fresh memory).
    Json::Value& items = root["data"]["_items"];
    record.items.reserve(record.items.size() + items.size());
    // The entries of a ranking live and go together (the record is read
    // once and dropped): one allocation per block of entries rather than one
    // each, every entry's pointer sharing its block's ownership. Not one
    // block for all: a block is written once as it is made and again as it
    // is filled, and one for thousands of entries no longer fits the cache
    // between the two.
    constexpr std::size_t kBlock = 128;
    std::shared_ptr<std::vector<_YnVipData>> block;
    std::vector<_YnVipData>::iterator slot;
    std::size_t left = items.size();
    for (Json::Value& e : items) {
        if (!block || slot == block->end()) {
            block = std::make_shared<std::vector<_YnVipData>>(std::min(left, kBlock));
            slot = block->begin();
        }
        --left;
        _YnVipData* entry = &*slot++;
        // A field the entry lacks reads as 0 or empty text (as does every
        // field of an entry that is no object).
        entry->rankNo = entry->userId = entry->rankValue = 0;
        // One walk over the entry's members rather than a look-up per field:
        // a ranking holds thousands of entries.
        if (e.isObject()) {
            const auto last = e.end();  // a call into the library each time otherwise
            for (auto it = e.begin(); it != last; ++it) {
                const char* end = nullptr;
                const char* name = it.memberName(&end);
                if (!name || !end) continue;
                const std::string_view key(name, static_cast<std::size_t>(end - name));
                if (key == "avatar_url")
                    entry->avatarUrl = jsonGetWString(*it);
                else if (key == "rank")
                    entry->rankNo = jsonGetInt(*it, 0);
                else if (key == "user_id")
                    entry->userId = jsonGetInt(*it, 0);
                else if (key == "username")
                    entry->userName = jsonGetWString(*it);
                else if (key == "nickname")
                    entry->nickName = jsonGetWString(*it);
                else if (key == "value")
                    entry->rankValue = jsonGetInt(*it, 0);
            }
        }
        record.items.emplace_back(block, entry);
        Json::Value().swap(e);
    }
    const Json::Value& user = jsonMember(data, "user");
    if (!user.isNull()) {
        record.mine = std::make_shared<YnVipUserMine>();
        record.mine->rankNo = intOf(user, "rank");
        record.mine->rankValue = intOf(user, "value");
    }
    return 0;
}

int parseTreasureDigReply(const Json::Value& root, YNUserDigInfo& record)
{
    const int envelope = readStatus200(root, record);
    if (envelope >= 0) return envelope;
    const Json::Value& data = jsonMember(root, "data");
    if (data.isNull()) return 13;
    const Json::Value& info = jsonMember(data, "info");
    if (info.isNull()) return 13;
    record.restCount = intOf(info, "rest_count");
    record.restTime = intOf(info, "rest_time");
    record.spendTime = intOf(info, "spend_time");
    record.spendTime2 = intOf(info, "spend_time");

    const Json::Value& items = jsonMember(data, "_items");
    if (!items.isArray()) {
        record.text = CYnErrorMgr::getErrorText(2);
        return 0;
    }
    for (const Json::Value& e : items) {
        auto person = std::make_shared<YNDigPerson>();
        person->avatarUrl = textOf(e, "avatar_url");
        person->score = textOf(e, "score");
        person->time = textOf(e, "time");
        person->userId = textOf(e, "user_id");
        person->userName = textOf(e, "username");
        record.digPersons.push_back(person);
    }
    // The styled writer's layout (three-space indents, margin 74) is what
    // the detail window shows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    record.replyJson = writer.write(root);
#pragma GCC diagnostic pop
    return 0;
}

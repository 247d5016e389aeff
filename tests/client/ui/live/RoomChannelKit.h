#pragma once
// A room window with what the message channel brings it (the treasures of
// other rooms): the ads manager on the channel, as the program wires it, and
// a recording barrage part in place of the window's own.
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

#include "LiveRoomTestKit.h"
#include "YnAdsMgr.h"

namespace liveroom {

// The barrage part: records what the window gives it.
struct RecordingBarrage : CYnLiveFormUiItem
{
    using CYnLiveFormUiItem::CYnLiveFormUiItem;
    void onItemEvent(const SharedYnBasePtr& r) override { got.push_back(r); }
    std::vector<SharedYnBasePtr> got;
};

// How many message-channel connections of `userId` the stand-in counts.
inline int messageConnectionsOf(int userId)
{
    const QJsonObject counts =
        QJsonDocument::fromJson(livemgr::http("GET", "/_test/message/connections").second.split('\n').first())
            .object();
    return counts.value(QString::number(userId)).toInt();
}

// `room`'s window with a recording barrage part in its own's place and the
// ads manager (fetching no pictures) started on the message channel of
// `userId`; when it ends the manager stops and the window has its own part
// back.
class ChannelBarrage
{
public:
    ChannelBarrage(Room& room, int userId)
        : barrage(new RecordingBarrage(room.form, room.ui->leftColumn)),
          m_room(room),
          m_own(room.ui->barrage),
          m_userId(userId),
          m_ads(ynAdsLiveViewOf(room.mgr),
                [](const std::wstring&, int, const std::function<void(const std::shared_ptr<_YnImg>&)>& done) {
                    done(nullptr);
                })
    {
        room.ui->barrage = barrage;
        m_ads.start();
    }
    ~ChannelBarrage()
    {
        m_ads.stop();
        m_room.ui->barrage = m_own;
        delete barrage;
    }
    ChannelBarrage(const ChannelBarrage&) = delete;
    ChannelBarrage& operator=(const ChannelBarrage&) = delete;

    // Whether the stand-in counted the channel's connection in time.
    bool connected(int ms = 15000) const
    {
        return lctest::pumpUntil([this] { return messageConnectionsOf(m_userId) >= 1; }, ms);
    }

    RecordingBarrage* const barrage;

private:
    Room& m_room;
    CYnLiveFormUiItem* const m_own;
    const int m_userId;
    CYnAdsMgr m_ads;
};

}  // namespace liveroom

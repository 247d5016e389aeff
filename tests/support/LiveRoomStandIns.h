#pragma once
// The room's media and SDK state as a room without audio or video sees
// them: for tests and benchmarks that enter a live room through the real
// manager and chat but have no AV stand-in of their own.
#include <memory>
#include <string>

#include "YnLiveChatImpl.h"
#include "YnLiveMgr.h"
#include "YnLiveRoomObjects.h"

namespace lctest {

class QuietMedia : public IYnLiveRoomMedia
{
public:
    explicit QuietMedia(int liveId = 0) : m_liveId(liveId) {}
    void stop() override { delete this; }
    void postCommand(int) override {}
    int getLiveId() override { return m_liveId; }
    int getVolume(int) override { return 0; }
    void setVolume(int, int) override {}
    bool openMic() override { return false; }
    void setChannelUser(bool) override {}
    void loadShareSizes() override {}
    bool isCameraOpen() override { return false; }
    bool isScreenSharing() override { return false; }
    void setFrameSinks(const YnLiveFrameSinks&) override {}
    void setUserMedia(IYnLiveUserMedia*) override {}

private:
    int m_liveId;
};

class ReadySdk : public IYnLiveSdkState
{
public:
    bool devicesReady() override { return true; }
    bool roomActive() override { return true; }
    bool muteAudio(const std::string&, bool) override { return true; }
};

// A manager's neighbours for such a room: quiet media, the real chat client
// on the manager's own room, and an SDK that is ready.
inline YnLiveNeighbours quietRoomNeighbours(const std::shared_ptr<CYnLiveMgr>& mgr,
                                            const CYnLiveChatImpl::Options& chatOptions = {})
{
    YnLiveNeighbours n;
    n.media = [](const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver&) -> IYnLiveRoomMedia* {
        return new QuietMedia(item ? item->liveId : 0);
    };
    const std::weak_ptr<CYnLiveMgr> weak = mgr;
    n.chat = CYnLiveChatImpl::factory([weak] { return ynLiveChatRoomOf(weak); }, chatOptions);
    n.sdk = std::make_shared<ReadySdk>();
    return n;
}

}  // namespace lctest

#pragma once
// The desk and treasure tests' live presenter: records what the parts ask of
// it, installed as the live window's handle for the parts.
#include <string>
#include <vector>

#include "MenuTestUtil.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatEnv.h"

namespace lftest {

struct RecordingLive : FakeLive
{
    void sendTreasure(const SharedYnBasePtr& r) override
    {
        auto d = std::dynamic_pointer_cast<YnTreasureSend>(r);
        if (!d) return;
        calls.push_back("sendTreasure(" + std::to_string(d->amount) + "," + std::to_string(d->number) + "," +
                        std::to_string(d->expireDuration) + "," +
                        QString::fromStdWString(d->signal).toStdString() + ")");
    }
    void digTreasure() override { calls.push_back("digTreasure"); }
    void digTreasureInfo(int id) override { calls.push_back("digTreasureInfo(" + std::to_string(id) + ")"); }
};

// Installs `live` as the parts' presenter for the scope.
class LiveHandleScope
{
public:
    explicit LiveHandleScope(IYnLiveHandle* live)
    {
        m_saved = liveChatEnv().liveHandle;
        liveChatEnv().liveHandle = [live] { return live; };
    }
    ~LiveHandleScope() { liveChatEnv().liveHandle = m_saved; }

private:
    std::function<IYnLiveHandle*()> m_saved;
};

}  // namespace lftest

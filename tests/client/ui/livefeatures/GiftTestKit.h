#pragma once
// What the gift tests share: a live presenter that records what the gift
// forms send (registered as the live window's presenter), and short calls
// into the forms' pages.
#include <QDir>
#include <QVariant>
#include <QWebFrame>
#include <QWebPage>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "TestEnv.h"
#include "YnFormRegistry.h"
#include "YnLiveHandle.h"
#include "YnWebView.h"

namespace gifttest {

class RecordingLiveHandle : public CYnLiveHandle
{
public:
    bool onStage = true;
    int liveId = 3021;
    int scoreAsks = 0;
    std::vector<std::pair<int, int>> gifts;  // count, kind
    std::vector<double> rewards;
    std::vector<QString> serials;  // of the rewards

    bool getLiveMgrFlagSecond() override { return onStage; }
    int getLiveId() override { return liveId; }
    void getUserScore(const ReplyCallback&) override { ++scoreAsks; }
    void sendGiftExchange(const std::wstring&, int count, int kind) override
    {
        gifts.emplace_back(count, kind);
    }
    // False: the order does not go out (no room chat yet).
    bool rewardsGoOut = true;
    bool sendReward(const std::wstring& serial, double amount) override
    {
        rewards.push_back(amount);
        serials.push_back(QString::fromStdWString(serial));
        return rewardsGoOut;
    }
    // Serials apart even for two orders within one millisecond.
    std::wstring makeUniqueKey() override { return L"10001" + std::to_wstring(1700000000000LL + ++m_serial); }
    bool sentNothing() const { return gifts.empty() && rewards.empty(); }

private:
    long long m_serial = 0;
};

// Registers the recorder as the live window's presenter for one test.
class LiveHandleScope
{
public:
    LiveHandleScope() { registerHandle(eIdLive, &handle); }
    ~LiveHandleScope() { unregisterHandle(eIdLive); }
    RecordingLiveHandle handle;
};

// A picture of a window for a look at its layout (build/test-shots).
inline void saveShot(QWidget* w, const QString& name)
{
    const QString dir = lctest::binaryDir() + "/test-shots";
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name);
}

inline QVariant js(CYnWebView* view, const QString& script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script);
}

inline QString jsText(CYnWebView* view, const QString& script)
{
    return js(view, script).toString();
}

}  // namespace gifttest

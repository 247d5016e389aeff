#pragma once
// The room's video frames on their way to the player widgets. The AV SDK
// hands every frame to onFrame on a thread of its own; the frame is checked,
// converted and scaled there (one picture per distinct player size), and the
// newest pictures of each stream wait in one slot until the UI thread takes
// them: a newer frame replaces pictures not yet delivered, so a slow UI
// thread skips frames instead of queueing them. The UI thread only hands the
// pictures to the receivers registered for the stream and paints, at most
// once per refresh of the fastest screen: pictures that came faster than a
// screen can show them are replaced by the newest before they are painted.
#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "YnNotify.h"
#include "YnPeerRecords.h"
#include "YnPlayerFrame.h"

class CYnPlayerNotify;

// Registration of receivers under a stream id (1 screen share, 2 camera; 0
// for a receiver without a stream yet). UI thread only.
class CYnPlayerObject
{
public:
    virtual ~CYnPlayerObject() = default;
    virtual void addNotify(int streamId, CYnPlayerNotify* notify) = 0;
    virtual void removeNotify(int streamId, CYnPlayerNotify* notify) = 0;
    virtual void removeNotifyAll(CYnPlayerNotify* notify) = 0;
};

// A receiver of pictures, called on the UI thread.
class CYnPlayerNotify
{
public:
    virtual ~CYnPlayerNotify() = default;
    // A picture of the stream (the image is valid for the call only).
    virtual void onPlayerImage(const QImage& image) = 0;
    // The size the receiver paints into: an invalid size asks for the whole
    // picture, an empty one for nothing now (hidden). A receiver that gives
    // a size gets pictures already fitted into it through onPlayerFitted.
    virtual QSize playerTargetSize() const { return QSize(); }
    virtual void onPlayerFitted(const QImage& image) { onPlayerImage(image); }
    // Called before the picture with the source's stamp of its frame.
    virtual void onPlayerStamp(const ynplayer::FrameStamp&) {}
};

class CYnPlayerManager : public QObject, public CYnPlayerObject
{
    Q_OBJECT
public:
    static CYnPlayerManager* instance();

    // Any thread (the AV SDK's). A frame that cannot be used is dropped and
    // counted; a stream without a receiver that wants pictures costs nothing.
    void onFrame(int streamId, const SdkVideoFrame* frame);

    // UI thread: the room's stream states 0..4 (4 live). A state other than
    // live also drops the stream's pictures on their way, so nothing of a
    // stopped device is shown after the state arrived.
    void setCameraStatus(int status);
    void setScreenStatus(int status);

    void addNotify(int streamId, CYnPlayerNotify* notify) override;
    void removeNotify(int streamId, CYnPlayerNotify* notify) override;
    void removeNotifyAll(CYnPlayerNotify* notify) override;

    // UI thread: a receiver's size or visibility changed.
    void refreshTargets(int streamId);
    // UI thread: nothing converted so far reaches a receiver of the stream.
    void dropPending(int streamId);

    // Unusable frames (bad sides, rotation or size) since the start.
    uint64_t droppedFrames() const { return m_dropped.load(); }
    // Pictures made and pictures replaced before delivery (for measuring).
    uint64_t convertedFrames() const { return m_converted.load(); }
    uint64_t skippedFrames() const { return m_skipped.load(); }
    // Picture buffers made since the start: the pools of the streams' sizes.
    uint64_t picturesMade() const { return m_made.load(); }
    // Delivery passes on the UI thread since the start (for measuring).
    uint64_t deliveryPasses() const { return m_passes.load(); }

signals:
    void signalScreenStatus(int status);
    void signalCameraStatus(int status);

private:
    CYnPlayerManager();
    ~CYnPlayerManager() override;
    friend struct std::default_delete<CYnPlayerManager>;

    struct Picture
    {
        QSize target;  // invalid: the whole picture
        QImage image;
    };
    struct Stream
    {
        std::vector<QSize> targets;  // distinct sizes wanted
        bool wantsWhole = false;
        uint64_t generation = 0;  // bumped when what was converted may no longer be shown
        std::vector<Picture> pending;
        // Pictures handed back, reused for the next frames once nobody else
        // holds them: the same few buffers go round instead of a fresh
        // allocation per frame on every converting thread.
        std::vector<QImage> spare;
        ynplayer::FrameStamp stamp;
        uint64_t pendingGeneration = 0;
    };

    // A stream's pictures handed on, in the UI thread's pass.
    struct Due
    {
        int streamId = 0;
        std::vector<Picture> pictures;
        ynplayer::FrameStamp stamp;
    };

    void deliver();  // UI thread
    // UI thread: the shortest time between two passes, one refresh of the
    // fastest screen.
    static std::chrono::nanoseconds passInterval();
    void deliver(int streamId, const std::vector<Picture>& pictures, const ynplayer::FrameStamp& stamp);
    // Under m_streamLock. A spare of the size nobody holds; when there is
    // none during a pass, the stream's pictures still waiting for delivery
    // become spares first. Null when the caller has to make one more.
    QImage takeSpare(Stream& s, const QSize& size);
    static void giveBack(Stream& s, std::vector<Picture>& pictures);

    QMap<int, QList<CYnPlayerNotify*>> m_notifies;  // UI thread only

    std::mutex m_streamLock;  // guards m_streams
    std::map<int, Stream> m_streams;
    bool m_posted = false;       // under m_streamLock: a delivery pass is on its way to the UI thread
    bool m_handingOver = false;  // under m_streamLock: a pass has taken pictures and not given them back

    // UI thread: when the last pass ran, and the timer of a pass held back
    // until one refresh after it (a child: it moves to the UI thread with
    // the manager).
    std::chrono::steady_clock::time_point m_lastPass;
    QTimer m_passTimer;

    CYnNotify m_notify;
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_converted{0};
    std::atomic<uint64_t> m_skipped{0};
    std::atomic<uint64_t> m_passes{0};
    std::atomic<uint64_t> m_made{0};
};

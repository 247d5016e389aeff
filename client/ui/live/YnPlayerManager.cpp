#include "YnPlayerManager.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

namespace {

// Pictures of one frame are built in these, per converting thread, and only
// copied (or scaled) out of them: no per-frame allocation of the canvas.
QImage& canvasScratch()
{
    thread_local QImage canvas;
    return canvas;
}

}  // namespace

CYnPlayerManager* CYnPlayerManager::instance()
{
    static std::unique_ptr<CYnPlayerManager> manager(new CYnPlayerManager);
    return manager.get();
}

CYnPlayerManager::CYnPlayerManager()
{
    // Whoever asks first, the manager lives on the UI thread.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (thread() != app->thread()) moveToThread(app->thread());
    }
    m_notify.create();
}

CYnPlayerManager::~CYnPlayerManager()
{
    m_notify.destroy();
}

void CYnPlayerManager::onFrame(int streamId, const SdkVideoFrame* frame)
{
    if (!frame) return;
    ynplayer::FrameGeometry g;
    if (!ynplayer::checkFrame(frame, &g)) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::vector<QSize> targets;
    bool whole = false;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_streamLock);
        auto it = m_streams.find(streamId);
        if (streamId == 0 || it == m_streams.end()) return;
        if (it->second.targets.empty() && !it->second.wantsWhole) return;
        targets = it->second.targets;
        whole = it->second.wantsWhole;
        generation = it->second.generation;
    }

    QImage& canvas = canvasScratch();
    if (!ynplayer::buildCanvas(*frame, g, canvas)) return;
    std::vector<Picture> pictures;
    pictures.reserve(targets.size() + 1);
    for (const QSize& target : targets) {
        const QSize fit = ynplayer::fitSize(canvas.size(), target);
        if (fit.isEmpty()) continue;
        Picture p;
        p.target = target;
        p.image = fit == canvas.size() ? canvas.copy() : ynplayer::scaleTo(canvas, fit);
        if (!p.image.isNull()) pictures.push_back(std::move(p));
    }
    if (whole) {
        Picture p;
        p.image = canvas.copy();
        if (!p.image.isNull()) pictures.push_back(std::move(p));
    }
    if (pictures.empty()) return;
    m_converted.fetch_add(1, std::memory_order_relaxed);

    bool post = false;
    {
        std::lock_guard<std::mutex> guard(m_streamLock);
        Stream& s = m_streams[streamId];
        if (s.generation != generation) return;  // restreamed or stopped meanwhile
        if (!s.pending.empty()) m_skipped.fetch_add(1, std::memory_order_relaxed);
        s.pending.swap(pictures);  // the replaced pictures go with `pictures`, outside the lock
        s.stamp = ynplayer::stampOf(*frame);
        s.pendingGeneration = generation;
        if (!s.posted) s.posted = post = true;
    }
    if (post) m_notify.postUiCallback([this, streamId] { deliver(streamId); }, 0);
}

void CYnPlayerManager::deliver(int streamId)
{
    std::vector<Picture> pictures;
    ynplayer::FrameStamp stamp;
    {
        std::lock_guard<std::mutex> guard(m_streamLock);
        auto it = m_streams.find(streamId);
        if (it == m_streams.end()) return;
        it->second.posted = false;
        if (it->second.pendingGeneration != it->second.generation) {
            it->second.pending.clear();
            return;
        }
        pictures.swap(it->second.pending);
        stamp = it->second.stamp;
    }
    if (pictures.empty()) return;
    // A receiver may register or go while it is handed a picture: every one
    // is looked up again before its call.
    const QList<CYnPlayerNotify*> receivers = m_notifies.value(streamId);
    for (CYnPlayerNotify* receiver : receivers) {
        if (!m_notifies.value(streamId).contains(receiver)) continue;
        const QSize want = receiver->playerTargetSize();
        if (want.isValid() && want.isEmpty()) continue;
        const Picture* fitted = nullptr;
        const Picture* whole = nullptr;
        for (const Picture& p : pictures) {
            if (!p.target.isValid())
                whole = &p;
            else if (want.isValid() && p.target == want)
                fitted = &p;
        }
        receiver->onPlayerStamp(stamp);
        if (fitted)
            receiver->onPlayerFitted(fitted->image);
        else if (whole)
            receiver->onPlayerImage(whole->image);
        else
            receiver->onPlayerImage(pictures.front().image);  // its size changed since; it scales
    }
}

void CYnPlayerManager::setCameraStatus(int status)
{
    if (status != 4) dropPending(2);
    Q_EMIT signalCameraStatus(status);
}

void CYnPlayerManager::setScreenStatus(int status)
{
    if (status != 4) dropPending(1);
    Q_EMIT signalScreenStatus(status);
}

void CYnPlayerManager::addNotify(int streamId, CYnPlayerNotify* notify)
{
    if (!notify) return;
    m_notifies[streamId].append(notify);
    refreshTargets(streamId);
}

void CYnPlayerManager::removeNotify(int streamId, CYnPlayerNotify* notify)
{
    auto it = m_notifies.find(streamId);
    if (it == m_notifies.end()) return;
    it->removeAll(notify);
    refreshTargets(streamId);
}

void CYnPlayerManager::removeNotifyAll(CYnPlayerNotify* notify)
{
    for (auto it = m_notifies.begin(); it != m_notifies.end(); ++it) {
        if (it->removeAll(notify) > 0) refreshTargets(it.key());
    }
}

void CYnPlayerManager::refreshTargets(int streamId)
{
    std::vector<QSize> targets;
    bool whole = false;
    for (CYnPlayerNotify* receiver : m_notifies.value(streamId)) {
        const QSize want = receiver->playerTargetSize();
        if (!want.isValid())
            whole = true;
        else if (!want.isEmpty() && std::find(targets.begin(), targets.end(), want) == targets.end())
            targets.push_back(want);
    }
    std::lock_guard<std::mutex> guard(m_streamLock);
    Stream& s = m_streams[streamId];
    s.targets.swap(targets);
    s.wantsWhole = whole;
}

void CYnPlayerManager::dropPending(int streamId)
{
    std::vector<Picture> gone;
    std::lock_guard<std::mutex> guard(m_streamLock);
    auto it = m_streams.find(streamId);
    if (it == m_streams.end()) return;
    ++it->second.generation;
    gone.swap(it->second.pending);
}

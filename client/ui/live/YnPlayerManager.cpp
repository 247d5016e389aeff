#include "YnPlayerManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <atomic>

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

CYnPlayerManager::CYnPlayerManager() : m_passTimer(this)
{
    // Whoever asks first, the manager lives on the UI thread.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (thread() != app->thread()) moveToThread(app->thread());
    }
    m_notify.create();
    m_passTimer.setSingleShot(true);
    m_passTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_passTimer, &QTimer::timeout, this, [this] { deliver(); });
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
    // The sizes wanted and, for each, a spare picture to write into.
    std::vector<Picture> pictures;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_streamLock);
        auto it = m_streams.find(streamId);
        if (streamId == 0 || it == m_streams.end()) return;
        Stream& s = it->second;
        if (s.targets.empty() && !s.wantsWhole) return;
        generation = s.generation;
        const QSize canvasSize(g.canvasWidth, g.height);
        pictures.reserve(s.targets.size() + 1);
        for (const QSize& target : s.targets) {
            const QSize fit = ynplayer::fitSize(canvasSize, target);
            if (fit.isEmpty()) continue;
            pictures.push_back(Picture{target, takeSpare(s, fit)});
        }
        if (s.wantsWhole) pictures.push_back(Picture{QSize(), takeSpare(s, canvasSize)});
    }

    QImage& canvas = canvasScratch();
    if (!ynplayer::buildCanvas(*frame, g, canvas)) return;
    for (Picture& p : pictures) {
        const QSize size = p.target.isValid() ? ynplayer::fitSize(canvas.size(), p.target) : canvas.size();
        if (!ynplayer::scaleInto(canvas, size, p.image)) p.image = QImage();
    }
    pictures.erase(
        std::remove_if(pictures.begin(), pictures.end(), [](const Picture& p) { return p.image.isNull(); }),
        pictures.end());
    if (pictures.empty()) return;
    m_converted.fetch_add(1, std::memory_order_relaxed);

    bool post = false;
    {
        std::lock_guard<std::mutex> guard(m_streamLock);
        Stream& s = m_streams[streamId];
        if (s.generation != generation) {  // restreamed or stopped meanwhile
            giveBack(s, pictures);
            return;
        }
        if (!s.pending.empty()) m_skipped.fetch_add(1, std::memory_order_relaxed);
        s.pending.swap(pictures);
        giveBack(s, pictures);  // the pictures replaced before delivery
        s.stamp = ynplayer::stampOf(*frame);
        s.pendingGeneration = generation;
        if (!m_posted) m_posted = post = true;
    }
    if (post) m_notify.postUiCallback([this] { deliver(); }, 0);
}

std::chrono::nanoseconds CYnPlayerManager::passInterval()
{
    // Screens that do not know their rate say 60 Hz; a rate beyond 240 Hz
    // or below 24 Hz is not taken at its word.
    qreal fastest = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens())
            fastest = std::max(fastest, screen->refreshRate());
    }
    if (!(fastest > 0)) fastest = 60;
    fastest = std::min<qreal>(240, std::max<qreal>(24, fastest));
    return std::chrono::nanoseconds(static_cast<int64_t>(1e9 / fastest));
}

void CYnPlayerManager::deliver()
{
    // A pass within one refresh of the last one waits for its end (the
    // converting threads meanwhile only replace the waiting pictures: a
    // pass is still on its way for them). Once the UI thread took longer
    // than a refresh, a pass runs at once.
    const auto now = std::chrono::steady_clock::now();
    const auto next = m_lastPass + passInterval();
    if (now < next) {
        m_passTimer.start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
        return;
    }
    m_lastPass = now;
    m_passes.fetch_add(1, std::memory_order_relaxed);

    // Every stream's newest pictures in one pass: one wake of the UI thread
    // and one repaint for the frames of all the streams that arrived
    // meanwhile.
    std::vector<Due> due;
    {
        std::lock_guard<std::mutex> guard(m_streamLock);
        m_posted = false;
        m_handingOver = true;
        for (auto& entry : m_streams) {
            Stream& s = entry.second;
            if (s.pending.empty()) continue;
            if (s.pendingGeneration != s.generation) {
                giveBack(s, s.pending);
                continue;
            }
            due.emplace_back();
            due.back().streamId = entry.first;
            due.back().pictures.swap(s.pending);
            due.back().stamp = s.stamp;
        }
    }
    for (const Due& d : due) deliver(d.streamId, d.pictures, d.stamp);
    // The receivers keep shared copies; a picture is written again only
    // once the last of them let it go.
    std::lock_guard<std::mutex> guard(m_streamLock);
    m_handingOver = false;
    for (Due& d : due) {
        auto it = m_streams.find(d.streamId);
        if (it != m_streams.end()) giveBack(it->second, d.pictures);
    }
}

void CYnPlayerManager::deliver(int streamId, const std::vector<Picture>& pictures,
                               const ynplayer::FrameStamp& stamp)
{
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

QImage CYnPlayerManager::takeSpare(Stream& s, const QSize& size)
{
    for (int round = 0; round < 2; ++round) {
        // The newest spare first: most often the picture replaced before
        // delivery a moment ago, still in this core's cache.
        for (auto it = s.spare.rbegin(); it != s.spare.rend(); ++it) {
            if (it->size() == size && it->isDetached()) {
                // The count dropped to one on the UI thread after its last
                // read of the pixels (a release); this makes that read
                // happen before our writes.
                std::atomic_thread_fence(std::memory_order_acquire);
                QImage image = std::move(*it);
                s.spare.erase(std::next(it).base());
                return image;
            }
        }
        // Every spare is held while the UI thread hands pictures over (the
        // one on screen until it takes the next): the pictures waiting for
        // the next pass are older than this frame and nobody else holds
        // them, so they are written again instead of the pool growing by a
        // picture for every frame that comes while the UI thread is away
        // (nothing waits until this frame is done). Outside a pass a held
        // pool is too small for the stream, and grows.
        if (!m_handingOver || s.pending.empty()) break;
        m_skipped.fetch_add(1, std::memory_order_relaxed);
        giveBack(s, s.pending);
    }
    m_made.fetch_add(1, std::memory_order_relaxed);
    return QImage();  // the caller makes a new one
}

void CYnPlayerManager::giveBack(Stream& s, std::vector<Picture>& pictures)
{
    for (Picture& p : pictures)
        if (!p.image.isNull()) s.spare.push_back(std::move(p.image));
    pictures.clear();
    // One being written, one waiting and one on screen for each size wanted;
    // older spares (sizes no longer wanted among them) go.
    const size_t keep = 3 * (s.targets.size() + 1);
    if (s.spare.size() > keep)
        s.spare.erase(s.spare.begin(), s.spare.end() - static_cast<std::ptrdiff_t>(keep));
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
    std::lock_guard<std::mutex> guard(m_streamLock);
    auto it = m_streams.find(streamId);
    if (it == m_streams.end()) return;
    ++it->second.generation;
    giveBack(it->second, it->second.pending);
}

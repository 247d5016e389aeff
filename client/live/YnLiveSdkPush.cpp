// Push streams of the camera and the screen, the screen capture and the
// screen-share sizes. Everything here runs on the UI thread; the IM SDK's
// push answers come back to it through the controller's window.
#include <YnLog.h>
#include <mycpp/myString.h>

#include <QUrl>
#include <chrono>

#include "YnDbPeers.h"
#include "YnLiveSdkImpl.h"
#include "YnSdkMgr.h"

namespace {

const char* const kLogFile = "live\\YnLiveSdkImpl";

const int kFirstShareSizeId = 100;
const int kFlushBoundMs = 1000;
const int kDefaultScreenFps = 10;
const int kMaxScreenFps = 30;
// A rectangle's edges stay within what a desktop can be.
const int kMaxCoordinate = 1 << 16;

// A push address as it may be logged: scheme, host and path; the query
// (the publishing token) stays out of the log.
std::string loggable(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url));
    if (!parsed.isValid()) return "(unreadable address)";
    return parsed.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toStdString();
}

// What a push answer carries to the UI thread. A started push whose answer
// is never taken (the controller went first) is stopped when this goes.
struct PushAnswer
{
    CYnSdkMgr* sdk = nullptr;
    int kind = 0;
    int room = 0;
    int error = 0;
    uint64_t channel = 0;
    std::vector<_YnSdkStreamUrl> urls;
    bool taken = false;

    ~PushAnswer()
    {
        if (!taken && error == 0 && channel != 0)
            sdk->stopPushStream(kind, static_cast<uint32_t>(room), channel, CYnSdkMgr::Handler());
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Pushes

bool CYnLiveSdkImpl::startPush(Push& push)
{
    if (!m_onStage.load()) {
        YNLOG_ERROR(kLogFile) << "没有上台.";
        return false;
    }
    if (push.requested.load()) return true;
    const uint64_t serial = push.serial.fetch_add(1) + 1;
    const std::string name = mycpp::myString::WideToUTF8(m_item->liveName);
    std::shared_ptr<Link> link = m_link;
    CYnSdkMgr* sdk = &m_sdk;
    Push* target = &push;
    const int kind = push.kind;
    const int room = m_roomNumber;
    // The answer comes on the IM SDK's thread. A push that started after it
    // was stopped, or after the controller went, is stopped at once.
    auto handler = [link, sdk, target, kind, room, serial](int error, uint32_t, uint64_t channel,
                                                           std::vector<_YnSdkStreamUrl>& urls) {
        auto answer = std::make_shared<PushAnswer>();
        answer->sdk = sdk;
        answer->kind = kind;
        answer->room = room;
        answer->error = error;
        answer->channel = channel;
        std::lock_guard<std::recursive_mutex> guard(link->lock);
        CYnLiveSdkImpl* self = link->self;
        if (!self || target->serial.load() != serial || !target->requested.load()) return;
        answer->urls = urls;
        self->postJob([self, target, serial, answer] {
            answer->taken = true;
            if (target->serial.load() != serial || !target->requested.load()) {
                answer->taken = false;  // stopped meanwhile: let the channel go
                return;
            }
            self->onPushResult(*target, serial, answer->error, answer->channel, answer->urls);
        });
    };
    // Asked before the request goes: its answer may come on the IM SDK's
    // thread before the call returns here, and an answer to a push that is
    // not asked for is let go.
    push.requested.store(true);
    push.pending = true;
    if (!m_sdk.startPushStream(static_cast<uint32_t>(room), kind, name, handler)) {
        push.requested.store(false);
        push.pending = false;
    }
    YNLOG_NOTICE(kLogFile) << push.name << " 开始推流.";
    return push.requested.load();
}

void CYnLiveSdkImpl::onPushResult(Push& push, uint64_t, int error, uint64_t channelId,
                                  const std::vector<_YnSdkStreamUrl>& urls)
{
    push.pending = false;
    const bool camera = &push == m_videoPush.get();
    if (error != 0) {
        report(push.reportCode, 1);
        if (camera) {
            postMessage(eMsgCommand, eLiveSdkCmdStopVideo);
        } else {
            // The capture has nothing to go to: it is closed again.
            push.requested.store(false);
            stopScreenShare();
        }
        return;
    }
    YNLOG_NOTICE(kLogFile) << push.name << " 推流成功.";
    push.channel.store(channelId);
    const int own = ownUserId();
    {
        std::lock_guard<std::mutex> guard(m_memberLock);
        if (camera) {
            m_cameraMembers.insert(own);
            m_cameraStream.store(true);
        } else {
            m_screenMembers.insert(own);
            m_screenStream.store(true);
        }
    }
    report(push.reportCode, 0);
    auto record = std::make_shared<_YnLiveSdkStream>();
    record->type = eLiveEventPushStream;
    record->kind = push.streamKind;
    for (const auto& url : urls) {
        if (url.type == 2) {
            record->hlsUrl = url.url;
            YNLOG_NOTICE(kLogFile) << "推流地址hls:" << loggable(url.url);
        } else if (url.type == 3) {
            record->rtmpUrl = url.url;
            YNLOG_NOTICE(kLogFile) << "推流地址rtmp:" << loggable(url.url);
        }
    }
    notify(record);
}

void CYnLiveSdkImpl::stopPush(Push& push, const Handler& done)
{
    if (!push.requested.exchange(false)) return;
    // A start still on its way is stopped when its answer comes.
    push.serial.fetch_add(1);
    push.pending = false;
    const uint64_t channel = push.channel.exchange(0);
    if (&push == m_screenPush.get()) YNLOG_NOTICE(kLogFile) << "screen 结束推流.";
    if (channel == 0) {
        // Nothing known runs: no request for a channel 0.
        if (done) done(0);
        return;
    }
    m_sdk.stopPushStream(
        push.kind, static_cast<uint32_t>(m_roomNumber), channel, done ? done : [](int) {});
}

bool CYnLiveSdkImpl::startVideoPush()
{
    return startPush(*m_videoPush);
}

void CYnLiveSdkImpl::stopVideoPush(const Handler& done)
{
    stopPush(*m_videoPush, done);
}

bool CYnLiveSdkImpl::startScreenPush()
{
    return startPush(*m_screenPush);
}

void CYnLiveSdkImpl::stopScreenPush(const Handler& done)
{
    stopPush(*m_screenPush, done);
}

bool CYnLiveSdkImpl::startVideo()
{
    if (!openCamera()) return false;
    if (startVideoPush()) return true;
    closeCamera();
    return false;
}

void CYnLiveSdkImpl::stopVideo()
{
    closeCamera();
    stopVideoPush(Handler());
}

// ---------------------------------------------------------------------------
// Screen capture

bool CYnLiveSdkImpl::startScreenShare(const YnRect& rect)
{
    if (!m_onStage.load()) {
        YNLOG_ERROR(kLogFile) << "没有上台.";
        return false;
    }
    if (m_screenShareOpen.load()) return true;
    const auto inRange = [](int v) { return v > -kMaxCoordinate && v < kMaxCoordinate; };
    if (!inRange(rect.left) || !inRange(rect.top) || !inRange(rect.right) || !inRange(rect.bottom) ||
        rect.right <= rect.left || rect.bottom <= rect.top) {
        YNLOG_ERROR(kLogFile) << "分享桌面失败. bad rectangle " << rect.left << "," << rect.top << ","
                              << rect.right << "," << rect.bottom;
        return false;
    }
    int fps = m_cfg.getScreenFps();
    if (fps < 1 || fps > kMaxScreenFps) fps = kDefaultScreenFps;
    YNLOG_NOTICE(kLogFile) << "开始分享位置:" << rect.left << "," << rect.right << "," << rect.top << ","
                           << rect.bottom << "," << fps;
    CYnSdkImpl& sdk = av();
    if (!sdk.openScreenShareSend(rect.left, rect.top, rect.right, rect.bottom, fps)) {
        YNLOG_ERROR(kLogFile) << "分享桌面失败.";
        return false;
    }
    YNLOG_NOTICE(kLogFile) << "开始分享桌面.";
    m_screenShareOpen.store(true);
    int left = 0, top = 0, right = 0, bottom = 0, used = 0;
    sdk.getScreenShareSize(left, top, right, bottom, used);
    YNLOG_NOTICE(kLogFile) << "调整后分享位置:" << left << "," << right << "," << top << "," << bottom << ","
                           << used;
    return true;
}

void CYnLiveSdkImpl::stopScreenShare()
{
    if (!m_screenShareOpen.exchange(false)) return;
    YNLOG_NOTICE(kLogFile) << "结束分享桌面.";
    av().closeScreenShareSend();
}

bool CYnLiveSdkImpl::startScreen(const YnRect& rect)
{
    if (!startScreenShare(rect)) return false;
    if (startScreenPush()) return true;
    stopScreenShare();
    return false;
}

void CYnLiveSdkImpl::stopScreen()
{
    stopScreenShare();
    stopScreenPush(Handler());
}

bool CYnLiveSdkImpl::changeScreenShareSize(const YnRect& rect)
{
    return av().changeScreenShareSize(rect.left, rect.top, rect.right, rect.bottom);
}

// ---------------------------------------------------------------------------
// Share sizes

void CYnLiveSdkImpl::loadShareSizes()
{
    // Sizes added a moment ago may still wait in the write-back queue: the
    // read sees them once it has run (bounded; the rows are small).
    if (!CYnDbWriteBackMgr::instance().flush(std::chrono::milliseconds(kFlushBoundMs)))
        YNLOG_WARN(kLogFile) << "share sizes read before the queued writes ran";
    std::vector<SharedYnLiveShareSizeItemPtr> items;
    bool read = false;
    CYnDbShareSize().getAll([&](const std::vector<SharedYnLiveShareSizeItemPtr>& list) {
        items = list;
        read = true;
    });
    if (!read) YNLOG_ERROR(kLogFile) << "share sizes could not be read";
    onShareSizesLoaded(items);
}

void CYnLiveSdkImpl::onShareSizesLoaded(const std::vector<SharedYnLiveShareSizeItemPtr>& items)
{
    m_shareSizesLoaded = true;
    m_shareSizeIds.clear();
    for (const auto& item : items)
        if (item) m_shareSizeIds.insert(item->id, 0);
    auto record = std::make_shared<YnLiveShareSizeOpt>();
    record->type = eLiveEventShareSizeList;
    record->operation = YnLiveShareSizeOpt::eList;
    for (const auto& item : items)
        if (item) record->items.push_back(item);
    notify(record);
}

void CYnLiveSdkImpl::addShareSize(int width, int height)
{
    // The ids of stored sizes are known before a new one is numbered.
    if (!m_shareSizesLoaded) loadShareSizes();
    const auto ids = m_shareSizeIds.copy();
    const int id = ids.empty() ? kFirstShareSizeId : ids.rbegin()->first + 1;
    CYnDbShareSize().set(id, width, height);
    m_shareSizeIds.insert(id, 0);
    auto item = std::make_shared<YnLiveShareSizeItem>();
    item->id = id;
    item->width = width;
    item->height = height;
    auto record = std::make_shared<YnLiveShareSizeOpt>();
    record->type = eLiveEventShareSizeList;
    record->operation = YnLiveShareSizeOpt::eAdd;
    record->items.push_back(item);
    notify(record);
}

void CYnLiveSdkImpl::removeShareSize(int id)
{
    m_shareSizeIds.erase(id);
    CYnDbShareSize().remove(id);
    auto item = std::make_shared<YnLiveShareSizeItem>();
    item->id = id;
    auto record = std::make_shared<YnLiveShareSizeOpt>();
    record->type = eLiveEventShareSizeList;
    record->operation = YnLiveShareSizeOpt::eRemove;
    record->items.push_back(item);
    notify(record);
}

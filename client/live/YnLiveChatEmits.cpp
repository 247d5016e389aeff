// What the chat client sends into the room over the namespace "chat": chat
// texts, room effects, hands, speech, control, bans, pictures and the push
// addresses; the reload of a picture; and the custom quick replies, kept in
// memory and in the per-user table.
#include <YnLog.h>
#include <mycpp/myString.h>

#include <algorithm>
#include <chrono>

#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnHttpMgr.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatImpl.h"

namespace {

const char* const kLogFile = "live\\YnLiveChatImpl";

// How long quick-reply operations wait for the first load of the table
// before they go ahead without it (a table that cannot be read never
// answers).
constexpr auto kReplyLoadWait = std::chrono::seconds(5);

std::string utf8(const std::wstring& text)
{
    return mycpp::myString::WideToUTF8(text);
}

sio::message::ptr str(const std::string& text)
{
    return sio::string_message::create(text);
}

sio::message::ptr object()
{
    return sio::object_message::create();
}

void put(const sio::message::ptr& o, const char* key, const sio::message::ptr& value)
{
    std::static_pointer_cast<sio::object_message>(o)->insert(key, value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts and effects

void CYnLiveChatImpl::sendMessage(const std::wstring& text)
{
    auto login = CYnCurrentUser::instance().loginSnapshot();
    sio::message::ptr o = object();
    put(o, "avater", str(login ? utf8(login->avatarUrl) : std::string()));
    put(o, "name", str(utf8(ownShowName())));
    put(o, "id", str(std::to_string(CYnCurrentUser::instance().userId())));
    put(o, "message", str(utf8(text)));
    put(o, "forbid", sio::bool_message::create(false));
    put(o, "identity", str(identity()));
    emit("send message", sio::message::list(o));
}

void CYnLiveChatImpl::sendDuangObject(const sio::message::ptr& o)
{
    emit("duang", sio::message::list(o));
}

void CYnLiveChatImpl::sendDuang(int n)
{
    YNLOG_NOTICE(kLogFile) << "sendDuang";
    sio::message::ptr o = object();
    put(o, "type", str("duang"));
    put(o, "count", sio::int_message::create(n));
    put(o, "duration", sio::int_message::create(n));
    sendDuangObject(o);
}

void CYnLiveChatImpl::sendDismiss()
{
    YNLOG_NOTICE(kLogFile) << "sendDismiss";
    emit("dismiss");
}

void CYnLiveChatImpl::sendDuangReplyOne()
{
    sendDuangReply(L"1");
}

void CYnLiveChatImpl::sendDuangReplyTwo()
{
    sendDuangReply(L"2");
}

void CYnLiveChatImpl::sendDuangFlower()
{
    sio::message::ptr o = object();
    put(o, "type", str("send flower"));
    sendDuangObject(o);
}

void CYnLiveChatImpl::sendDuangRedPacket()
{
    SharedYnLiveMgrPtr info = roomInfo();
    if (!info || !info->rewardEnable) return;
    sio::message::ptr o = object();
    put(o, "type", str("redpacket"));
    sendDuangObject(o);
}

void CYnLiveChatImpl::sendDuangGoldMic()
{
    YNLOG_NOTICE(kLogFile) << "sendDuangGoldMic";
    SharedYnLiveMgrPtr info = roomInfo();
    if (!info || !info->giftType1) return;
    sio::message::ptr o = object();
    put(o, "type", str("goldmic"));
    sendDuangObject(o);
}

void CYnLiveChatImpl::sendDuangEmoticon()
{
    sio::message::ptr o = object();
    put(o, "type", str("emoticon"));
    sendDuangObject(o);
}

void CYnLiveChatImpl::sendDuangReply(const std::wstring& content)
{
    sio::message::ptr o = object();
    put(o, "type", str("reply"));
    put(o, "content", str(utf8(content)));
    sendDuangObject(o);
}

void CYnLiveChatImpl::setPushStreamUrls(int streamType, const std::string& rtmp, const std::string& hls,
                                        const std::string& flv)
{
    sio::message::ptr o = object();
    put(o, "type", str(std::to_string(streamType)));
    if (!rtmp.empty() || !hls.empty() || !flv.empty()) {
        sio::message::ptr urls = object();
        if (!rtmp.empty()) put(urls, "rtmp", str(rtmp));
        if (!hls.empty()) put(urls, "hls", str(hls));
        if (!flv.empty()) put(urls, "flv", str(flv));
        put(o, "urls", urls);
    }
    emit("control", sio::message::list{str("streamType"), o},
         [](const sio::message::list&) { YNLOG_NOTICE(kLogFile) << "设置推流地址成功."; });
}

// ---------------------------------------------------------------------------
// Hands, speech, control, bans

void CYnLiveChatImpl::sendHandsUp()
{
    emit(eventName(8));
}

void CYnLiveChatImpl::sendCancelHandsUp()
{
    emit(eventName(9));
}

void CYnLiveChatImpl::sendSpeak(int userId, bool allow)
{
    emit(allow ? eventName(10) : eventName(11), sio::message::list(str(std::to_string(userId))));
}

void CYnLiveChatImpl::sendControlLive(bool on)
{
    // Whether she is the stage teacher as she asks: the relay of this very
    // emit may set or clear it on the socket.io thread at once.
    const int me = CYnCurrentUser::instance().userId();
    const bool stageTeacher = me != 0 && me == m_livingTeacherId.load();
    emit(eventName(14), sio::message::list{str("live"), str(on ? "on" : "off")});
    if (stageTeacher) sendDismiss();
}

void CYnLiveChatImpl::sendControlHandsUp(bool on)
{
    // Counted before it goes: its echo may come back on the socket.io
    // thread at once.
    m_ownHandsUp.sent(on);
    emit(eventName(14), sio::message::list{str("handsUp"), str(on ? "on" : "off")});
}

void CYnLiveChatImpl::sendControlCamera(bool on)
{
    emit(eventName(14), sio::message::list{str("camera"), str(on ? "on" : "off")});
}

void CYnLiveChatImpl::sendForbid(int userId, bool forbid)
{
    sio::message::ptr o = object();
    put(o, "id", str(std::to_string(userId)));
    put(o, "forbid", sio::bool_message::create(forbid));
    const std::weak_ptr<Life> life = m_life;
    emit(eventName(3), sio::message::list(o), [life, userId, forbid](const sio::message::list& values) {
        withLife(life, [&](CYnLiveChatImpl& c) { c.onForbidAck(values, userId, forbid); });
    });
}

// ---------------------------------------------------------------------------
// Pictures

void CYnLiveChatImpl::sendImageSending(const std::wstring& rndId)
{
    sio::message::ptr content = object();
    put(content, "userId", str(std::to_string(CYnCurrentUser::instance().userId())));
    put(content, "name", str(utf8(ownShowName())));
    put(content, "src", str(settings().placeholderUrl()));
    put(content, "rndId", str(utf8(rndId)));
    put(content, "identity", str(identity()));
    sio::message::ptr o = object();
    put(o, "type", str("P"));
    put(o, "content", content);
    emit("send image", sio::message::list(o));
}

void CYnLiveChatImpl::sendImageSent(const std::wstring& rndId, const std::wstring& thumb,
                                    const std::wstring& origin)
{
    sio::message::ptr content = object();
    put(content, "userId", str(std::to_string(CYnCurrentUser::instance().userId())));
    put(content, "name", str(utf8(ownShowName())));
    put(content, "thumb", str(utf8(thumb)));
    put(content, "origin", str(utf8(origin)));
    put(content, "rndId", str(utf8(rndId)));
    put(content, "identity", str(identity()));
    sio::message::ptr o = object();
    put(o, "type", str("I"));
    put(o, "content", content);
    emit("send image", sio::message::list(o));
}

void CYnLiveChatImpl::sendImage(const std::wstring& rndId, const std::wstring& path)
{
    sendImageSending(rndId);
    const int waitMs = std::max(1, m_options.uploadWaitMs);
    const std::weak_ptr<Life> life = m_life;
    {
        // The watch runs while an upload waits: started here and stopped by
        // its own tick, both under this lock, so that a picture sent just as
        // the last one is answered never finds it running but about to stop.
        std::lock_guard<std::mutex> guard(m_uploadLock);
        m_uploads[rndId] = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        if (!m_uploadTimer.isRunning())
            m_uploadTimer.start(
                [life](int, int) { withLife(life, [](CYnLiveChatImpl& c) { c.expireUploads(); }); }, 0,
                std::max(20, std::min(1000, waitMs / 4)));
    }
    YNLOG_NOTICE(kLogFile) << "picture " << utf8(rndId) << ": upload";
    const int sent = CYnHttpMgr::instance().request(
        eHttpApiCourseUpload, path.c_str(), 0, false, true,
        [life, rndId](const std::shared_ptr<_YnHttpResult>& result) {
            withLife(life, [&](CYnLiveChatImpl& c) {
                const int code = result ? result->code : 12;
                if (!c.takeUpload(rndId)) {
                    YNLOG_WARN(kLogFile) << "picture " << utf8(rndId) << ": the upload answered (code "
                                         << code << ") after it was given up; dropped";
                    return;
                }
                const std::shared_ptr<_YnBase> data = result ? result->data : nullptr;
                auto uploaded = std::dynamic_pointer_cast<_YnLiveChatImageMessage>(data);
                if (code != 0 || !uploaded) {
                    // The service's own words when its answer carries them;
                    // no answer at all is the network's failure.
                    std::wstring text = data ? data->text : std::wstring();
                    if (text.empty()) text = data ? L"请求失败" : L"网络不正常，不能发送信息!";
                    c.imageNotSent(rndId, code != 0 ? code : 13, text);
                    return;
                }
                YNLOG_NOTICE(kLogFile) << "picture " << utf8(rndId) << ": uploaded";
                c.sendImageSent(rndId, uploaded->thumb, uploaded->origin);
            });
        });
    if (sent != 0 && takeUpload(rndId)) imageNotSent(rndId, sent, L"请求失败");
}

bool CYnLiveChatImpl::takeUpload(const std::wstring& rndId)
{
    std::lock_guard<std::mutex> guard(m_uploadLock);
    return m_uploads.erase(rndId) != 0;
}

void CYnLiveChatImpl::expireUploads()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::wstring> expired;
    {
        std::lock_guard<std::mutex> guard(m_uploadLock);
        for (auto it = m_uploads.begin(); it != m_uploads.end();) {
            if (it->second <= now) {
                expired.push_back(it->first);
                it = m_uploads.erase(it);
            } else {
                ++it;
            }
        }
        // Every upload answered or given up: the watch ends with this tick,
        // the first after the last answer (a stop from its own tick waits
        // for nothing). An answer does not stop it itself: its thread holds
        // the locks a tick under way waits for, and a stop waits for that
        // tick.
        if (m_uploads.empty()) m_uploadTimer.stop();
    }
    for (const std::wstring& rndId : expired) {
        YNLOG_WARN(kLogFile) << "picture " << utf8(rndId) << ": no answer from the upload within "
                             << m_options.uploadWaitMs << " ms; given up";
        imageNotSent(rndId, 12, L"网络不正常，不能发送信息!");
    }
}

void CYnLiveChatImpl::imageNotSent(const std::wstring& rndId, int code, const std::wstring& text)
{
    // The text comes from outside: a bounded length reaches the window.
    constexpr std::size_t kMaxText = 200;
    auto failed = std::make_shared<_YnLiveChatImageResultMessage>();
    failed->type = eLiveEventImageSendFailed;
    failed->resultCode = code;
    failed->code = code;
    failed->rndId = rndId;
    failed->text = text.size() > kMaxText ? text.substr(0, kMaxText) : text;
    YNLOG_WARN(kLogFile) << "picture " << utf8(rndId) << " not sent: code " << code << ", "
                         << utf8(failed->text);
    postNotify(failed);
}

void CYnLiveChatImpl::showImageMessage(const std::wstring& rndId)
{
    SharedYnLiveChatImageMessagePtr image = m_imageMessages.find(rndId);
    if (image) postNotify(image);
}

// ---------------------------------------------------------------------------
// Custom quick replies

void CYnLiveChatImpl::customReply(int action, int id, const std::wstring& text)
{
    if (action < 1 || action > 4) return;
    if (action == 3) {
        {
            std::lock_guard<std::mutex> guard(m_replyLock);
            m_repliesLoading = true;
            m_replyLoadStart = std::chrono::steady_clock::now();
        }
        CYnDbMgr& db = CYnDbMgr::instance();
        const unsigned long long openings = db.userDbOpenings();
        if (loadReplies()) return;
        // The table did not answer (busy, or the user's database not open
        // yet): asked once more when the database opens, or a little later,
        // so the operations waiting for it are not lost.
        bool retry = false;
        {
            std::lock_guard<std::mutex> guard(m_replyLock);
            retry = !m_replyRetried;
            m_replyRetried = true;
        }
        if (!retry) return;
        YNLOG_WARN(kLogFile) << "quick replies: the table did not answer; asked again when the database "
                                "opens, in "
                             << m_options.replyRetryMs << " ms at the latest";
        const std::weak_ptr<Life> life = m_life;
        auto ready =
            db.whenUserDbReady([life] { withLife(life, [](CYnLiveChatImpl& c) { c.retryReplyLoad(); }); });
        {
            std::lock_guard<std::mutex> guard(m_replyLock);
            m_replyRetryArmed = true;
            m_replyDbReady = std::move(ready);
        }
        m_replyRetryTimer.start(
            [life](int, int) {
                withLife(life, [](CYnLiveChatImpl& c) {
                    c.m_replyRetryTimer.stop();
                    c.retryReplyLoad();
                });
            },
            0, m_options.replyRetryMs);
        // Opened between the load and the listener: no opening will call.
        if (db.userDbOpenings() != openings) retryReplyLoad();
        return;
    }
    {
        // Before the first load has answered, an add would choose its id
        // from an empty list and the load would then overwrite it: the
        // operation waits for the load.
        std::lock_guard<std::mutex> guard(m_replyLock);
        const bool waited =
            m_repliesLoading && std::chrono::steady_clock::now() - m_replyLoadStart < kReplyLoadWait;
        if (waited) {
            m_replyQueue.push_back([this, action, id, text] { customReplyNow(action, id, text); });
            return;
        }
    }
    customReplyNow(action, id, text);
}

bool CYnLiveChatImpl::loadReplies()
{
    bool answered = false;
    const std::weak_ptr<Life> life = m_life;
    m_replyTable.getAll([life, &answered](const std::vector<SharedYnLiveCustomReplyItemPtr>& rows) {
        answered = true;
        withLife(life, [&](CYnLiveChatImpl& c) {
            c.onCustomReply(rows, 3);
            std::vector<std::function<void()>> queued;
            {
                std::lock_guard<std::mutex> guard(c.m_replyLock);
                c.m_repliesLoaded = true;
                c.m_repliesLoading = false;
                queued.swap(c.m_replyQueue);
            }
            for (auto& job : queued) job();
        });
    });
    return answered;
}

void CYnLiveChatImpl::retryReplyLoad()
{
    // The timer stops itself on its own thread: stopping it here, on the
    // thread that opened the database, would wait for a tick that waits for
    // this call.
    std::shared_ptr<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> guard(m_replyLock);
        if (!m_replyRetryArmed) return;  // the other of the two came first
        m_replyRetryArmed = false;
        ready = std::move(m_replyDbReady);
        // Answered meanwhile (a load of its own): nothing waits.
        if (!m_repliesLoading) return;
        m_replyLoadStart = std::chrono::steady_clock::now();
    }
    if (loadReplies()) return;
    // Still no answer: what waited goes ahead with the list as it stands,
    // as every operation after the wait does.
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> guard(m_replyLock);
        m_repliesLoading = false;
        queued.swap(m_replyQueue);
    }
    YNLOG_ERROR(kLogFile) << "quick replies: the table did not answer twice; " << queued.size()
                          << " waiting change(s) made without it";
    for (auto& job : queued) job();
}

void CYnLiveChatImpl::customReplyNow(int action, int id, const std::wstring& text)
{
    auto item = std::make_shared<YnLiveCustomReplyItem>();
    switch (action) {
        case 1: {
            std::lock_guard<std::mutex> guard(m_replyIdLock);
            const auto all = m_customReplies.copy();
            const int newId = all.empty() ? 100 : all.rbegin()->first + 1;
            m_replyTable.set(newId, false, text);
            item->id = newId;
            item->text = text;
            onCustomReply({item}, 1);
            return;
        }
        case 2:
            m_replyTable.remove(id);
            item->id = id;
            onCustomReply({item}, 2);
            return;
        case 4: {
            SharedYnLiveCustomReplyItemPtr stored = m_customReplies.find(id);
            if (!stored) {
                customReplyNow(1, 0, text);
                return;
            }
            m_replyTable.set(id, false, text);
            stored->id = id;
            stored->text = text;
            onCustomReply({stored}, 4);
            return;
        }
        default:
            return;
    }
}

void CYnLiveChatImpl::onCustomReply(const std::vector<SharedYnLiveCustomReplyItemPtr>& items, int action)
{
    auto opt = std::make_shared<YnLiveCustomReplyOpt>();
    opt->type = eLiveEventCustomReply;
    opt->action = action;
    if (action == 3) m_customReplies.clear();
    for (const auto& item : items) {
        if (!item) continue;
        if (action == 2)
            m_customReplies.erase(item->id);
        else
            m_customReplies.insert(item->id, item);
    }
    opt->items = items;
    notify(opt);
}

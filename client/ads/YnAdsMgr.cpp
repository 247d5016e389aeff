/*
 * Runs the message channel and routes what it delivers. A record goes from the channel's receiver,
 * onAdsRecord(), through notify() to the callback set in the constructor, onAdsNotify(), which
 * branches on the record type to the popup handler or the live window. Routing works on a State
 * copy from the live view, so the view's lock is already released when a window is called.
 * start(), stop() and the scheduled start share m_runLock and m_generation.
 */
#include "YnAdsMgr.h"

#include <YnLog.h>

#include "YnAdsImpl.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnImgMgr.h"
#include "YnLiveApiRecords.h"
#include "YnLiveEventType.h"
#include "YnLiveMgr.h"
#include "YnLiveRecords.h"
#include "YnPopupLive.h"

namespace {

const char* const kLogFile = "ads\\YnAdsMgr";

class CYnAdsProgramLiveView : public IYnAdsLiveView
{
public:
    // Without a manager of its own, the program's.
    explicit CYnAdsProgramLiveView(std::shared_ptr<CYnLiveMgr> own = nullptr) : m_own(std::move(own)) {}
    // The fields are read under one lock and returned by value, so they belong to the same moment.
    // With no open item or no chat the matching fields keep their State defaults.
    State state() override
    {
        State s;
        CYnLiveMgr& mgr = manager();
        mycpp::myAutoLock guard(mgr.liveLock());
        s.liveId = mgr.getLiveId();
        if (SharedYnLiveItemPtr item = mgr.liveItem()) s.openCourseType = item->type;
        s.ownControl = mgr.roomFlagFirst();
        if (IYnLiveRoomChat* chat = mgr.liveChat()) {
            s.chatOpen = true;
            s.livingTeacherId = chat->livingTeacherId();
        }
        return s;
    }
    void requestLiveLists() override { manager().requestLiveLists(false); }

private:
    CYnLiveMgr& manager() const { return m_own ? *m_own : CYnLiveMgr::instance(); }

    std::shared_ptr<CYnLiveMgr> m_own;
};

void toLiveWindow(const SharedYnBasePtr& record)
{
    // If the form is absent or of another type the cast gives null and the record is dropped.
    if (auto* form = dynamic_cast<IYnLiveForm*>(getForm(eIdLive))) form->onLiveEvent(record);
}

IYnMainForm* mainWindow()
{
    return dynamic_cast<IYnMainForm*>(getForm(eIdMain));
}

}  // namespace

std::shared_ptr<IYnAdsLiveView> ynAdsProgramLiveView()
{
    return std::make_shared<CYnAdsProgramLiveView>();
}

std::shared_ptr<IYnAdsLiveView> ynAdsLiveViewOf(std::shared_ptr<CYnLiveMgr> mgr)
{
    return std::make_shared<CYnAdsProgramLiveView>(std::move(mgr));
}

YnAdsImageFetcher ynAdsProgramImageFetcher()
{
    return [](const std::wstring& url, int ownerId,
              const std::function<void(const std::shared_ptr<_YnImg>&)>& done) {
        // What getImage may hand back at once is not used: the picture's path
        // comes only through the completion.
        CYnImgMgr::instance().getImage(url, ownerId, 2, std::wstring(),
                                       [done](int, const std::shared_ptr<_YnImg>& image) { done(image); });
    };
}

CYnAdsMgr& CYnAdsMgr::instance()
{
    static CYnAdsMgr mgr;
    return mgr;
}

CYnAdsMgr::CYnAdsMgr(std::shared_ptr<IYnAdsLiveView> live, YnAdsImageFetcher fetchImage)
    : m_live(live ? std::move(live) : ynAdsProgramLiveView())
    , m_fetchImage(fetchImage ? std::move(fetchImage) : ynAdsProgramImageFetcher())
{
    setCallback([this](const SharedYnBasePtr& record, void* user) { onAdsNotify(record, user); }, nullptr);
}

CYnAdsMgr::~CYnAdsMgr()
{
    // The channel's receiver captures a raw this, so the channel goes first, before the notifier
    // it feeds is taken down.
    stop();
    setEnabled(false);
    destroy();
}

void CYnAdsMgr::start()
{
    std::lock_guard<std::mutex> guard(m_runLock);
    stopLocked();
    setEnabled(false);
    m_adsImpl = std::make_unique<CYnAdsImpl>(SharedYnLiveItemPtr(),
                                             [this](const SharedYnBasePtr& record) { onAdsRecord(record); });
    // Enabled before connect(), since a record may arrive as soon as the connection opens and
    // would be dropped while disabled.
    setEnabled(true);
    m_adsImpl->connect();
    m_running.store(true);
}

void CYnAdsMgr::scheduleStart(int delayMs)
{
    unsigned generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_runLock);
        // Example: a start scheduled at generation 3 goes ahead while the value is still 3; a
        // stop() makes it 4 and the job returns. start() leaves the value alone, so a direct start
        // in between does not cancel the job, which then replaces the channel.
        generation = m_generation;
    }
    postUiCallback(
        [this, generation] {
            {
                // This scope ends before start() is called, because start() locks the same
                // non-recursive mutex.
                std::lock_guard<std::mutex> guard(m_runLock);
                if (generation != m_generation) return;  // signed out meanwhile
            }
            start();
        },
        delayMs);
}

void CYnAdsMgr::stop()
{
    std::lock_guard<std::mutex> guard(m_runLock);
    ++m_generation;
    stopLocked();
}

void CYnAdsMgr::stopLocked()
{
    if (m_adsImpl) {
        // disconnect() waits for a listener in progress while m_runLock is held, so onAdsRecord()
        // must not call start() or stop(): both threads would block.
        m_adsImpl->disconnect();
        m_adsImpl.reset();
    }
    m_running.store(false);
    // Records queued before the stop still reach the UI thread only while
    // enabled; from here on they are dropped.
    setEnabled(false);
}

bool CYnAdsMgr::isRunning()
{
    // True from the end of start() to the next stop. Losing the connection does not change it, as
    // the channel's fail and close listeners do nothing.
    return m_running.load();
}

void CYnAdsMgr::onAdsRecord(const SharedYnBasePtr& record)
{
    notify(record);
}

void CYnAdsMgr::fetchImage(const std::wstring& url, int ownerId,
                           const std::function<void(const std::shared_ptr<_YnImg>&)>& done)
{
    if (m_fetchImage) m_fetchImage(url, ownerId, done);
}

void CYnAdsMgr::onAdsNotify(const SharedYnBasePtr& record, void*)
{
    if (!record) return;
    switch (record->type) {
        case eLiveEventPopupLive:
            OnPopupLive(this, record);
            return;
        case eLiveEventTreasure: {
            auto treasure = std::dynamic_pointer_cast<YNTeasureMsg>(record);
            if (!treasure) return;
            // Example: with live 100 open and teacher 7 living there, user 7 gets a treasure of
            // course 100 but not one of course 200, while user 9 gets both. The test against 0
            // keeps a user id of 0 from matching a room without a living teacher.
            const IYnAdsLiveView::State s = m_live->state();
            if (!s.chatOpen) return;
            // The teacher of the open room hears of no other room's treasure.
            if (s.livingTeacherId != 0 && s.livingTeacherId == CYnCurrentUser::instance().userId() &&
                treasure->courseId != s.liveId)
                return;
            break;
        }
        default:
            break;
    }
    toLiveWindow(record);
}

void OnPopupLive(CYnAdsMgr* mgr, const SharedYnBasePtr& record)
{
    auto popup = std::dynamic_pointer_cast<_YnPopupLiveImpl>(record);
    if (!mgr || !popup) return;
    const IYnAdsLiveView::State s = mgr->live().state();
    if (popup->getChannelId() == s.liveId) return;  // already in that course (or a notice of none)
    if (s.ownControl) return;
    YNLOG_NOTICE(kLogFile) << "OnPopupLive  " << popup->getChannelId() << "  " << popup->getCourseName();
    mgr->live().requestLiveLists();

    mgr->postUiCallback(
        [mgr, popup] {
            // The state is read again when the job runs, since the open course may have changed
            // after the checks above.
            popup->setManagedRoomOpen(mgr->live().state().openCourseType == 2);
            if (IYnMainForm* main = mainWindow()) main->showPopupLive(popup);
        },
        0);
    // The popup is shown first (its job is queued before the picture can
    // answer); the picture is handed to the open popups of the course when it
    // arrives.
    mgr->fetchImage(popup->getImageUrl(), popup->getChannelId(),
                    [mgr, alive = mgr->aliveToken(), popup](const std::shared_ptr<_YnImg>& image) {
                        // The completion comes on the UI thread, where the
                        // manager is also destroyed.
                        if (alive.expired()) return;
                        mgr->postUiCallback(
                            [popup, image] {
                                // After a failed fetch the path stays empty, yet the main window
                                // is still called.
                                if (image) popup->setImagePath(image->localPath);
                                if (IYnMainForm* main = mainWindow()) main->closePopupLive(popup);
                            },
                            0);
                    });
}

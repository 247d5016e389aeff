#pragma once
// The ads manager: owns the global message channel while a user is signed
// in, brings its records to the UI thread and decides what becomes of them.
// A popup notice goes to the main window's popups (after the course lists
// were asked for again, while its picture is fetched); a treasure notice
// goes to the live window unless no room is open, or the user teaches the
// open room and the treasure is another room's; anything else goes to the
// live window unchanged.
//
// Threads: start, scheduleStart and stop may be called from any thread and
// are serialised by one lock; a start scheduled before a stop does nothing.
// Records arrive on the socket.io thread and are handled on the UI thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "YnNotify.h"
#include "YnServices.h"

class CYnAdsImpl;
struct _YnImg;

// What the manager needs of the live manager, read in one step under the
// live lock.
class IYnAdsLiveView
{
public:
    struct State
    {
        int liveId = 0;           // the open course's live id; 0 when none
        int openCourseType = 0;   // the open course's type; 0 when none (2: managed)
        bool ownControl = false;  // the user holds the live control
        bool chatOpen = false;    // a room's chat object exists
        int livingTeacherId = 0;  // the open room's living teacher; 0 when none
    };
    virtual ~IYnAdsLiveView() = default;
    virtual State state() = 0;
    // The four course lists, asked for again (not the first time).
    virtual void requestLiveLists() = 0;
};

class CYnLiveMgr;

// The live manager of the program behind the view.
std::shared_ptr<IYnAdsLiveView> ynAdsProgramLiveView();
// The same view of another live manager (a room of a test), kept alive by it.
std::shared_ptr<IYnAdsLiveView> ynAdsLiveViewOf(std::shared_ptr<CYnLiveMgr> mgr);

// Fetches a notice's picture: the completion runs once, on the UI thread,
// with the image record (none on failure).
typedef std::function<void(const std::wstring& url, int ownerId,
                           const std::function<void(const std::shared_ptr<_YnImg>& image)>& done)>
    YnAdsImageFetcher;
// The image manager's getImage (picture type 2).
YnAdsImageFetcher ynAdsProgramImageFetcher();

class CYnAdsMgr : public CYnNotify, public IYnAdsService
{
public:
    // The process's manager: the first call makes it, which the start-up does
    // on the UI thread, so that its hidden window belongs to that thread.
    static CYnAdsMgr& instance();

    // Without a view or a fetcher the program's are used.
    explicit CYnAdsMgr(std::shared_ptr<IYnAdsLiveView> live = nullptr,
                       YnAdsImageFetcher fetchImage = nullptr);
    ~CYnAdsMgr() override;

    // (Re)creates and connects the channel.
    void start() override;
    // Disconnects and deletes the channel; a scheduled start is cancelled.
    void stop() override;
    // Starts after delayMs unless stop() comes first.
    void scheduleStart(int delayMs);
    bool isRunning();

    // The channel's receiver (socket.io thread) and the owner callback (UI
    // thread).
    void onAdsRecord(const SharedYnBasePtr& record);
    void onAdsNotify(const SharedYnBasePtr& record, void* user);

    IYnAdsLiveView& live() { return *m_live; }
    void fetchImage(const std::wstring& url, int ownerId,
                    const std::function<void(const std::shared_ptr<_YnImg>&)>& done);

    // Expires when the manager goes (a picture may arrive later).
    std::weak_ptr<void> aliveToken() const { return m_alive; }

private:
    void stopLocked();

    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    std::shared_ptr<IYnAdsLiveView> m_live;
    YnAdsImageFetcher m_fetchImage;
    std::mutex m_runLock;                   // serialises start and stop
    std::unique_ptr<CYnAdsImpl> m_adsImpl;  // under m_runLock
    unsigned m_generation = 0;              // under m_runLock; a stop moves it on
    std::atomic<bool> m_running{false};
};

// The popup handler (UI thread).
void OnPopupLive(CYnAdsMgr* mgr, const SharedYnBasePtr& record);

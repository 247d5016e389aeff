#pragma once
// The messaging service's own HTTP worker ("CYnImIoAPI"): one queue, one
// thread, three live-course requests (the signed-in user's courses, a
// troop's course, a page of a course's students) whose replies become
// records 20 to 22 for the result callback (the manager's onIoNotify), and
// the picture upload, handed to the HTTP manager at once.
//
// Parameter texts are built with ynHttpParams: every value is encoded.
#include <mycpp/myDeque.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "YnCallbackSlot.h"
#include "YnImSeams.h"

// Uploads a local picture (API 28) and calls `done` exactly once on an HTTP
// worker: (true, the stored picture's web address) or (false, "").
void ynImUploadPicture(const std::wstring& path, const std::function<void(bool, const std::wstring&)>& done);

struct CYnImIoAPI_struct
{
    struct s_liveCourseInfo : public _YnBase
    {
        SharedIMTroopPtr troop;
        int courseId = 0;  // read when asked: the troop's fields change on the UI thread
        int troopId = 0;
    };
    struct s_liveCourseMember : public _YnBase
    {
        SharedYnImLiveCourseMemberHeadPtr head;
    };
};

class CYnImIoAPI : public CYnImIoAPI_struct,
                   public mycpp::myDequeThread<std::shared_ptr<_YnBase>>,
                   public IYnImIoAPI
{
public:
    CYnImIoAPI();
    ~CYnImIoAPI() override;

    void setCallback(const IYnImIoAPI::Callback& callback) override;
    void getLiveCourse() override;
    void getLiveCourseInfo(const SharedIMTroopPtr& troop) override;
    void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& head) override;
    void uploadImage(const std::wstring& path, const IYnImIoAPI::UploadDone& done) override;

    // The parameter text of a student page query (fixed order, -9999 and an
    // empty name left out).
    static std::wstring memberParams(const _YnImLiveCourseMemberHead& head);

protected:
    void onData(std::shared_ptr<_YnBase>& item) override;

private:
    void requestCourses();
    void requestCourseInfo(const SharedIMTroopPtr& troop, int courseId, int troopId);
    void requestMembers(const SharedYnImLiveCourseMemberHeadPtr& head);
    void deliver(const SharedYnBasePtr& record);

    CYnCallbackSlot<IYnImIoAPI::Callback> m_callback;  // removing it waits for deliveries under way
    // Replies reach the worker only while it lives: the destructor clears
    // the pointer under the lock, so a reply's delivery either finishes
    // before the worker goes or finds nothing.
    struct Life
    {
        std::recursive_mutex lock;
        CYnImIoAPI* self = nullptr;
    };
    std::shared_ptr<Life> m_life;
    static void deliverTo(const std::weak_ptr<Life>& life, const SharedYnBasePtr& record);
};

/*
 * Serves the live-course queries through a queue: the public calls only push a typed item, onData
 * turns it into an HTTP request on the worker's thread, and the reply's callback builds a record
 * that goes out through the callback set with setCallback. Replies reach the worker through a weak
 * reference to its Life block, so one may arrive after the worker has gone and is then dropped. A
 * failed or unusable reply yields no record, at most a log line. Picture uploads skip the queue
 * and report through their own callback.
 */
#include "YnImIoAPI.h"

#include <YnLog.h>

#include "YnCurrentUser.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnImApiReply.h"
#include "YnServices.h"

namespace {

const char* const kLogFile = "im\\YnImIoAPI";

bool isWebAddress(const std::wstring& url)
{
    return url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0;
}

}  // namespace

void ynImUploadPicture(const std::wstring& path, const std::function<void(bool, const std::wstring&)>& done)
{
    YNLOG_NOTICE(kLogFile) << "uploadImage : "
                           << "[ ]";
    const int queued = CYnHttpMgr::instance().request(
        eHttpApiCourseUpload, path.c_str(), 0, false, true,
        [done](const std::shared_ptr<_YnHttpResult>& result) {
            // A missing result, a non-zero code and data of another type all end as a null
            // picture, and so as done(false, "").
            auto picture = result && result->code == 0
                               ? std::dynamic_pointer_cast<_YnLiveChatImageMessage>(result->data)
                               : nullptr;
            // Only a web address is a picture the peers may load.
            const bool ok = picture && isWebAddress(picture->origin);
            if (picture && !ok)
                YNLOG_ERROR(kLogFile) << "uploadImage : the reply's address is no web address";
            if (done) done(ok, ok ? picture->origin : std::wstring());
        });
    // A non-zero return is taken as "not queued": the failure is then reported here, on the
    // caller's thread and before this function returns.
    if (queued != 0 && done) done(false, std::wstring());
}

CYnImIoAPI::CYnImIoAPI() : m_life(std::make_shared<Life>())
{
    // The life block and the reply readers are in place before start(), so the worker's thread
    // cannot handle an item without them.
    m_life->self = this;
    ynInstallImApiReplyReaders();
    start();
    setThreadName("CYnImIoAPI");
}

CYnImIoAPI::~CYnImIoAPI()
{
    {
        // Waits for a delivery under way on another thread; after that deliverTo finds a null
        // pointer and does nothing.
        std::lock_guard<std::recursive_mutex> guard(m_life->lock);
        m_life->self = nullptr;
    }
    // Called with the life lock released, and here rather than left to a base class: once this
    // destructor has ended, a virtual call would no longer reach this class's onData.
    stop();
}

void CYnImIoAPI::deliverTo(const std::weak_ptr<Life>& life, const SharedYnBasePtr& record)
{
    // The strong reference is declared before the guard and so released after it: the mutex
    // outlives its own unlocking even when the worker drops its reference meanwhile.
    std::shared_ptr<Life> l = life.lock();
    if (!l) return;
    std::lock_guard<std::recursive_mutex> guard(l->lock);
    if (l->self) l->self->deliver(record);
}

void CYnImIoAPI::setCallback(const IYnImIoAPI::Callback& callback)
{
    m_callback.set(callback);
}

void CYnImIoAPI::deliver(const SharedYnBasePtr& record)
{
    // Runs with the life lock held by deliverTo, so a slow callback holds up other replies and the
    // destructor.
    m_callback.with([&](const IYnImIoAPI::Callback& callback) { callback(record); });
}

void CYnImIoAPI::getLiveCourse()
{
    // The type alone selects the request in onData; this query has no parameters.
    push(std::make_shared<_YnBase>(37, 0));
}

void CYnImIoAPI::getLiveCourseInfo(const SharedIMTroopPtr& troop)
{
    if (!troop) return;
    auto item = std::make_shared<s_liveCourseInfo>();
    item->type = 38;
    // The troop itself is only passed through, to be put into the reply's record; the query is
    // built from the two ids copied below.
    item->troop = troop;
    item->courseId = troop->courseId;
    item->troopId = troop->id;
    push(item);
}

void CYnImIoAPI::getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& head)
{
    if (!head) return;
    auto item = std::make_shared<s_liveCourseMember>();
    item->type = 39;
    // The head is shared, not copied: memberParams reads it later on the worker's thread, so the
    // caller must leave it unchanged after this call.
    item->head = head;
    push(item);
}

void CYnImIoAPI::uploadImage(const std::wstring& path, const IYnImIoAPI::UploadDone& done)
{
    ynImUploadPicture(path, done);
}

void CYnImIoAPI::onData(std::shared_ptr<_YnBase>& item)
{
    if (!item) return;
    // The numbers match those set by the three pushing calls. The casts recover the item's own
    // type, and an item that does not fit its number is ignored.
    switch (item->type) {
        case 37:
            requestCourses();
            break;
        case 38:
            if (auto info = std::dynamic_pointer_cast<s_liveCourseInfo>(item))
                requestCourseInfo(info->troop, info->courseId, info->troopId);
            break;
        case 39:
            if (auto query = std::dynamic_pointer_cast<s_liveCourseMember>(item)) requestMembers(query->head);
            break;
        default:
            break;
    }
}

void CYnImIoAPI::requestCourses()
{
    YNLOG_NOTICE(kLogFile) << "getLiveCourse : "
                           << "[ ]";
    // Nobody signed in: nothing is asked. The held user record itself is
    // touched only on the UI thread, where the reply arrives.
    const int userId = CYnCurrentUser::instance().loginSnapshot()->id;
    if (userId <= 0) return;
    const std::weak_ptr<Life> life = m_life;
    CYnHttpMgr::instance().request(eHttpApiLiveCourseMy, L"", 0, true, true,
                                   [life, userId](const std::shared_ptr<_YnHttpResult>& result) {
                                       if (!result || result->code != 0) return;
                                       auto courses =
                                           std::dynamic_pointer_cast<_YnImLiveCourseArray>(result->data);
                                       // An empty list counts as no answer: the courses already
                                       // held stay as they are.
                                       if (!courses || courses->courses.empty()) return;
                                       SharedYnUserLoginPtr me = CYnCurrentUser::instance().login();
                                       // A reply for an account signed out meanwhile is dropped.
                                       if (!me || CYnCurrentUser::instance().userId() != userId) return;
                                       // The held record is also the user's contact entry,
                                       // which the network thread merges into under this lock.
                                       ynIm()->withContactFields([&] { me->liveCourses = courses; });
                                       // The record is deliberately empty of courses: they were
                                       // stored in the login record just before, and this only
                                       // tells the receiver to look there.
                                       deliverTo(life, std::make_shared<_YnImLiveCourseArray>());
                                   });
}

void CYnImIoAPI::requestCourseInfo(const SharedIMTroopPtr& troop, int courseId, int troopId)
{
    YNLOG_NOTICE(kLogFile) << "getLiveCourseInfo : "
                           << "[liveCourseId:" << courseId << ",groupId:" << troopId << " ]";
    const std::weak_ptr<Life> life = m_life;
    const std::wstring params = ynHttpParams(L"liveCourseId=%d&groupId=%d", courseId, troopId);
    CYnHttpMgr::instance().request(
        eHttpApiLiveCourseInfo, params.c_str(), 0, true, true,
        [life, troop, courseId, troopId](const std::shared_ptr<_YnHttpResult>& result) {
            if (!result || result->code != 0) {
                YNLOG_NOTICE(kLogFile) << "getLiveCourseInfo err: [" << kLogFile << "," << __LINE__ << "]";
                return;
            }
            auto courses = std::dynamic_pointer_cast<_YnImLiveCourseArray>(result->data);
            // Only the first course of the reply is used, so an empty list or a null first entry
            // ends here without a record.
            if (!courses || courses->courses.empty() || !courses->courses.front()) return;
            auto info = std::make_shared<_YnImLiveCourseInfo>();
            info->troop = troop;
            info->course = courses->courses.front();
            YNLOG_NOTICE(kLogFile) << "getLiveCourseInfo over: "
                                   << "[liveCourseId:" << courseId << ",groupId:" << troopId
                                   << ",name:" << info->course->name << " ]";
            // The troop is stored into on the UI thread, where its readers are.
            deliverTo(life, info);
        });
}

std::wstring CYnImIoAPI::memberParams(const _YnImLiveCourseMemberHead& head)
{
    // Without a ctx the defaults apply, so asc is always sent. With asc true, liveCourseId 12,
    // page 2, groupId 7 and nothing else given, the text is
    // "asc=true&liveCourseId=12&page=2&groupId=7".
    const _YnImLiveCourseMemberCtx ctx = head.ctx ? *head.ctx : _YnImLiveCourseMemberCtx();
    std::wstring text = ynHttpParams(L"asc=%s", ctx.asc ? L"true" : L"false");
    if (ctx.liveCourseId != kImNotGiven) text += ynHttpParams(L"&liveCourseId=%d", ctx.liveCourseId);
    if (ctx.uid != kImNotGiven) text += ynHttpParams(L"&uid=%d", ctx.uid);
    if (!ctx.username.empty()) text += ynHttpParams(L"&username=%s", ctx.username);
    if (ctx.startTime != kImNotGiven) text += ynHttpParams(L"&startTime=%d", ctx.startTime);
    if (ctx.endTime != kImNotGiven) text += ynHttpParams(L"&endTime=%d", ctx.endTime);
    if (ctx.inviterUid != kImNotGiven) text += ynHttpParams(L"&inviterUid=%d", ctx.inviterUid);
    if (ctx.page != kImNotGiven) text += ynHttpParams(L"&page=%d", ctx.page);
    if (head.groupId != kImNotGiven) text += ynHttpParams(L"&groupId=%d", head.groupId);
    return text;
}

void CYnImIoAPI::requestMembers(const SharedYnImLiveCourseMemberHeadPtr& head)
{
    const std::wstring params = memberParams(*head);
    YNLOG_NOTICE(kLogFile) << "getLiveCourseMember : [ " << params << " ]";
    const std::weak_ptr<Life> life = m_life;
    // Kept for the reply, whose page gets it back below, so the receiver can tell which query the
    // page answers.
    auto ctx = head->ctx;
    CYnHttpMgr::instance().request(
        eHttpApiLiveCourseStudent, params.c_str(), 0, false, true,
        [life, ctx, params](const std::shared_ptr<_YnHttpResult>& result) {
            // Cast before the code is checked, because a failed reply may still carry a page whose
            // code and text go into the log.
            auto page = result ? std::dynamic_pointer_cast<_YnImLiveCourseMemberHead>(result->data) : nullptr;
            if (!result || result->code != 0) {
                if (page)
                    YNLOG_NOTICE(kLogFile) << "getLiveCourseMember err: [ status=" << page->code
                                           << ",messages=" << page->text << " ]";
                else
                    YNLOG_NOTICE(kLogFile) << "getLiveCourseMember err: [ pResult->pResult == null";
                return;
            }
            if (!page) return;
            YNLOG_NOTICE(kLogFile) << "getLiveCourseMember over: [ " << params
                                   << ",size:" << static_cast<unsigned>(page->members->size()) << " ]";
            // Set by hand, since the page comes straight from the reply reader and the receiver
            // goes by the record's type.
            page->type = eImLiveCourseMembers;
            page->ctx = ctx;
            deliverTo(life, page);
        });
}

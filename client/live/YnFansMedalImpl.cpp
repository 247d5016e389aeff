/*
 * Fetches the user's fan medals and sets the selected one over HTTP, then hands the outcome to the
 * receiver as live events. Replies arrive through callbacks that hold only a weak reference to a
 * shared life block, whose lock guards the owner pointer, the fetch serial and the last list
 * handed on. A good fetch gets a "no medal" entry, is sorted and is passed on only if it differs
 * from that last list. A successful selection sends no event of its own but triggers a new fetch.
 */
#include "YnFansMedalImpl.h"

#include <YnLog.h>

#include <algorithm>
#include <string>

#include "YnCurrentUser.h"
#include "YnHttpMgr.h"
#include "YnHttpResult.h"
#include "YnHttpTable.h"
#include "YnLiveEventType.h"

namespace {

const char* const kLogFile = "live\\YnFansMedalImpl";
const wchar_t* const kRequestFailed = L"请求失败";

// Prefers the text inside the reply's data, then the reply's own text, then the fixed message, so
// the result is never empty, even for a null reply.
std::wstring failureText(const std::shared_ptr<_YnHttpResult>& result)
{
    std::wstring text;
    if (result && result->data) text = result->data->text;
    if (text.empty() && result) text = result->text;
    return text.empty() ? std::wstring(kRequestFailed) : text;
}

}  // namespace

CYnFansMedalImpl::CYnFansMedalImpl(const Receiver& receiver)
    : CYnLiveNotify(receiver, nullptr), m_life(std::make_shared<Life>())
{
    m_life->self = this;
}

CYnFansMedalImpl::~CYnFansMedalImpl()
{
    stop();
    // Waits for a reply being handled; later ones find nobody.
    std::lock_guard<std::recursive_mutex> guard(m_life->lock);
    m_life->self = nullptr;
}

SharedYnFansMedalDataArrayPtr CYnFansMedalImpl::lastList() const
{
    std::lock_guard<std::recursive_mutex> guard(m_life->lock);
    return m_life->lastList;
}

void CYnFansMedalImpl::clearLastList()
{
    // Only a flag is set, without the medal lock; lastList() keeps returning the old list until a
    // reply to the newest fetch arrives and drops it.
    m_clearRequested.store(true);
}

void CYnFansMedalImpl::requestFansMedal()
{
    unsigned serial;
    {
        std::lock_guard<std::recursive_mutex> guard(m_life->lock);
        // Each fetch takes the next number, and only the newest one counts: with fetches 1 and 2
        // pending, reply 1 is dropped whether it comes before or after reply 2.
        serial = ++m_life->fetchSerial;
    }
    std::weak_ptr<Life> weak = m_life;
    const int r =
        CYnHttpMgr::instance().request(eHttpApiFetchFanMedal, nullptr, 0, false, true,
                                       [weak, serial](const std::shared_ptr<_YnHttpResult>& result) {
                                           // Declared before the guard, so the mutex is unlocked
                                           // before this reference, possibly the last, lets it go.
                                           const std::shared_ptr<Life> life = weak.lock();
                                           if (!life) return;
                                           std::lock_guard<std::recursive_mutex> guard(life->lock);
                                           if (life->self) life->self->onFetched(serial, result);
                                       });
    if (r != 0) {
        // Not queued: the reply will never come, so the failure is told now
        // (unless a later fetch was asked meanwhile, whose reply tells).
        std::lock_guard<std::recursive_mutex> guard(m_life->lock);
        if (serial == m_life->fetchSerial) fetchFailed(r, kRequestFailed);
    }
}

void CYnFansMedalImpl::selectFansMedal(int medalId)
{
    YNLOG_DEBUG(kLogFile) << "CYnLiveMgr::selectFansMedal";
    const std::wstring params = L"medal_id=" + std::to_wstring(medalId) + L"&userId=" +
                                std::to_wstring(CYnCurrentUser::instance().userId());
    std::weak_ptr<Life> weak = m_life;
    const int r = CYnHttpMgr::instance().request(eHttpApiSetFanMedal, params.c_str(), 0, false, true,
                                                 [weak](const std::shared_ptr<_YnHttpResult>& result) {
                                                     const std::shared_ptr<Life> life = weak.lock();
                                                     if (!life) return;
                                                     std::lock_guard<std::recursive_mutex> guard(life->lock);
                                                     if (life->self) life->self->onSelected(result);
                                                 });
    // Selections carry no serial, so a request that was not queued is reported at once, whatever
    // else is pending.
    if (r != 0) {
        auto failed = std::make_shared<YnFansMedalData>();
        failed->type = eLiveEventFansMedalError;
        failed->code = r;
        failed->text = kRequestFailed;
        notify(failed);
    }
}

// Runs under the medal lock.
void CYnFansMedalImpl::fetchFailed(int code, const std::wstring& text)
{
    auto failed = std::make_shared<YnFansMedalDataArray>();
    failed->type = eLiveEventFansMedals;
    failed->code = code;
    failed->text = text;
    // The room's list may be stale now: the next good fetch is handed on
    // even when it equals the one before.
    m_life->lastList.reset();
    notify(failed);
}

// Runs under the medal lock.
void CYnFansMedalImpl::onFetched(unsigned serial, const std::shared_ptr<_YnHttpResult>& result)
{
    if (serial != m_life->fetchSerial) {
        // Asked before a later fetch, whose reply tells the newer state.
        YNLOG_DEBUG(kLogFile) << "a medal list of fetch " << serial << " is dropped: fetch "
                              << m_life->fetchSerial << " was asked after it";
        return;
    }
    // Taken after the serial check, so a dropped reply does not use up the clear request.
    if (m_clearRequested.exchange(false)) m_life->lastList.reset();
    auto list = result ? std::dynamic_pointer_cast<YnFansMedalDataArray>(result->data) : nullptr;
    if (!result || result->code != 0 || !list) {
        // A nonzero reply code is passed on as it is; 13 stands for no reply at all, or for code 0
        // without a medal list.
        fetchFailed(result ? (result->code != 0 ? result->code : 13) : 13, failureText(result));
        return;
    }
    // Worked out before the extra entry is added, which is marked selected only when no real medal
    // is.
    const bool anySelected =
        std::any_of(list->items.begin(), list->items.end(),
                    [](const std::shared_ptr<_YnFansMedal>& m) { return m && m->isSelected(); });
    auto none = std::make_shared<YnFansMedalData>();
    none->selected = anySelected ? 0 : 1;
    none->level = 0;
    none->teacherName = L"不佩戴勋章";
    none->medalId = 0;
    none->medalValue = 0;
    list->items.push_back(none);
    list->type = eLiveEventFansMedals;
    list->code = 0;
    // Ascending by level, with a null entry counted as 0: levels 3, 1, 0 become 0, 1, 3. Equal
    // levels keep their order, so the added entry follows others of level 0.
    std::stable_sort(list->items.begin(), list->items.end(),
                     [](const std::shared_ptr<_YnFansMedal>& a, const std::shared_ptr<_YnFansMedal>& b) {
                         return (a ? a->getLevel() : 0) < (b ? b->getLevel() : 0);
                     });
    // Compared only after the extra entry and the sort, because the stored list went through both;
    // an unchanged list sends no event.
    if (m_life->lastList && sameList(*m_life->lastList, *list)) return;
    notify(std::make_shared<_YnBase>(eLiveEventFansMedalsClear, 0));
    notify(list);
    m_life->lastList = list;
}

// Runs under the medal lock.
void CYnFansMedalImpl::onSelected(const std::shared_ptr<_YnHttpResult>& result)
{
    if (result && result->code == 0 && result->data) {
        // Takes the medal lock again on this thread, which already holds it; the mutex must
        // therefore stay recursive.
        requestFansMedal();
        return;
    }
    auto failed = std::make_shared<YnFansMedalData>();
    failed->type = eLiveEventFansMedalError;
    failed->code = result ? result->code : 13;
    failed->text = failureText(result);
    notify(failed);
}

// Compares position by position, so both lists must be sorted alike. A difference in a field not
// read here does not count as a change.
bool CYnFansMedalImpl::sameList(const YnFansMedalDataArray& a, const YnFansMedalDataArray& b)
{
    if (a.code != b.code || a.items.size() != b.items.size()) return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        const auto& x = a.items[i];
        const auto& y = b.items[i];
        // Two null entries at the same position match; a null against a medal makes the lists
        // differ.
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (x->getMedalId() != y->getMedalId() || x->getUserId() != y->getUserId() ||
            x->isSelected() != y->isSelected() || x->getMedalName() != y->getMedalName() ||
            x->getLevel() != y->getLevel() || x->getTeacherName() != y->getTeacherName())
            return false;
    }
    return true;
}

#pragma once
// The fan-medal service: fetches the signed-in user's medals, adds the
// choice of wearing none, sorts them by level and tells the live room when
// the list changed (events 61 then 60); a failed fetch is event 60 with its
// code, a failed change of the worn medal event 62.
//
// Threads: requests are made from any thread; their replies are handled on
// the HTTP worker that ran them, possibly two at once. The last list handed
// on is compared and replaced under one lock, and the records of one reply
// are handed on under it too, so that the room sees the lists in the order
// they were kept. The lock is taken by nothing the receiver calls back into;
// clearLastList() (called under the live lock) only raises a flag.
//
// Every fetch carries a serial, and only the reply of the latest one changes
// anything: two fetches may run on different workers, and a reply made
// before a change of the worn medal may be handled after the reply asked for
// by that change; the room would show the medal taken off.
#include <atomic>
#include <memory>
#include <mutex>

#include "YnLiveApiRecords.h"
#include "YnLiveNotify.h"
#include "YnLiveRoomObjects.h"

struct _YnHttpResult;

class CYnFansMedalImpl : public CYnLiveNotify, public IYnLiveFansMedal
{
public:
    explicit CYnFansMedalImpl(const Receiver& receiver);
    ~CYnFansMedalImpl() override;

    void requestFansMedal() override;
    void selectFansMedal(int medalId) override;
    // A room was opened: its window has no list yet, so the next fetch hands
    // the list on even when it equals the last one.
    void clearLastList() override;

    SharedYnFansMedalDataArrayPtr lastList() const;

    // Two lists are the same for the room when their codes agree and their
    // entries agree, in order, in everything but the medal points.
    static bool sameList(const YnFansMedalDataArray& a, const YnFansMedalDataArray& b);

private:
    // Outlives the object while a reply may still come back; the reply
    // handlers find `self` empty once the object is gone.
    struct Life
    {
        // The medal lock: guards self and lastList. Re-entrant because a
        // select reply asks for the list again, which may fail at once.
        std::recursive_mutex lock;
        CYnFansMedalImpl* self = nullptr;
        SharedYnFansMedalDataArrayPtr lastList;
        // The serial of the latest fetch asked.
        unsigned fetchSerial = 0;
    };

    void onFetched(unsigned serial, const std::shared_ptr<_YnHttpResult>& result);
    void onSelected(const std::shared_ptr<_YnHttpResult>& result);
    void fetchFailed(int code, const std::wstring& text);

    std::shared_ptr<Life> m_life;
    std::atomic<bool> m_clearRequested{false};
};

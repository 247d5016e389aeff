/*
 * Keeps the signed-in user's login and settings twice: as snapshots that other threads may read
 * under m_lock, and as held records that belong to the UI thread. Each setter wraps its work in a
 * Change and passes it to apply(), which runs it on the snapshots at once, queues it, and has
 * replayOnUiThread() repeat it on the held records in the same order. A counter of profile edits
 * lets apply() refuse a server reading that was requested before the latest edit.
 */
#include "YnCurrentUser.h"

#include <QObject>
#include <QThread>

#include "YnServices.h"

namespace {

std::shared_ptr<_YnUserLogin> cloneLogin(const _YnUserLogin& src)
{
    auto copy = std::make_shared<_YnUserLogin>();
    CYnCurrentUser::assignLogin(*copy, src);
    // A copy never shares its extra profile with the original: the original
    // may be the held record, which only the UI thread may change.
    if (src.extend) copy->extend = std::make_shared<_YnUserExtend>(*src.extend);
    return copy;
}

}  // namespace

// The records exist from the start, so userId() and getShowName() can use the snapshot without a
// null check before a sign-in.
CYnCurrentUser::CYnCurrentUser()
    : m_login(std::make_shared<_YnUserLogin>())
    , m_config(std::make_shared<_YnUserConfig>())
    , m_loginSnapshot(std::make_shared<_YnUserLogin>())
    , m_relay(new CYnNotify)
{
}

CYnCurrentUser::~CYnCurrentUser() = default;

// Copies field by field, and cloneLogin builds each new snapshot through it: a field added to the
// record must be added here too, or it is lost with the next change. Afterwards both records point
// to the same extend; a caller that needs its own must clone it.
void CYnCurrentUser::assignLogin(_YnUserLogin& dst, const _YnUserLogin& src)
{
    if (&dst == &src) return;
    static_cast<_YnBase&>(dst) = static_cast<const _YnBase&>(src);
    dst.id = src.id;
    dst.inviteUserId = src.inviteUserId;
    dst.roleId = src.roleId;
    dst.liveRoleId = src.liveRoleId;
    dst.ident = src.ident;
    dst.roleFlags = src.roleFlags;
    dst.name = src.name;
    dst.nickname = src.nickname;
    dst.username = src.username;
    dst.avatarUrl = src.avatarUrl;
    dst.avatar = src.avatar;
    dst.online = src.online;
    dst.gender = src.gender;
    dst.remark = src.remark;
    dst.signature = src.signature;
    dst.reserved1 = src.reserved1;
    dst.reserved2 = src.reserved2;
    dst.stateFlags = src.stateFlags;
    dst.confirmedFriend = src.confirmedFriend;
    dst.isFriend = src.isFriend;
    dst.groupIds = src.groupIds;
    dst.refused = src.refused;
    dst.reserved1Text = src.reserved1Text;
    dst.reserved2Text = src.reserved2Text;
    dst.reserved3Text = src.reserved3Text;
    dst.sessionToken = src.sessionToken;
    dst.qcloudSign = src.qcloudSign;
    dst.registerDate = src.registerDate;
    dst.verified = src.verified;
    dst.extend = src.extend;
}

// Without a window the answer is false, and apply() then hands the replay to the relay.
bool CYnCurrentUser::onUiThread() const
{
    QObject* w = m_relay->windowObject();
    return w && w->thread() == QThread::currentThread();
}

// The record stays unchanged after the lock is released, because apply() puts a new one in its
// place instead of editing it.
std::shared_ptr<const _YnUserLogin> CYnCurrentUser::loginSnapshot() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loginSnapshot;
}

// Returned by value, since apply() edits this snapshot in place.
_YnUserConfig CYnCurrentUser::configSnapshot() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_configSnapshot;
}

int CYnCurrentUser::userId() const
{
    return loginSnapshot()->id;
}

std::wstring CYnCurrentUser::getShowName(int kind) const
{
    return loginSnapshot()->getShowName(kind);
}

bool CYnCurrentUser::apply(Change change)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Example: a request notes 3 edits, the user then saves the profile and the count becomes
        // 4. The reply still carries 3, so it is dropped before anything changes and the saved
        // profile stays.
        if (change.read && change.readAskedAt != m_profileEdits) return false;
        if (change.edit) ++m_profileEdits;
        if (change.login) {
            auto next = cloneLogin(*m_loginSnapshot);
            change.login(*next);
            if (next->extend)  // never shared with the held record
                next->extend = std::make_shared<_YnUserExtend>(*next->extend);
            m_loginSnapshot = next;
        }
        if (change.config) change.config(m_configSnapshot);
        // Queued under the same lock that covered the snapshot update, so the replay order matches
        // the snapshot order. It comes last because the change is moved away here.
        m_pending.push_back(std::move(change));
    }
    // The lock must be free by now, as replayOnUiThread() takes it again. On the UI thread the
    // held records are up to date when apply() returns; elsewhere they follow later.
    if (onUiThread())
        replayOnUiThread();
    else
        m_relay->postUiCallback([this] { replayOnUiThread(); }, 0);
    return true;
}

// Runs the queued changes in the order they were made. A replay posted for a
// change that a later UI-thread call already replayed finds nothing to do.
void CYnCurrentUser::replayOnUiThread()
{
    // Taking the whole queue out lets the changes run without m_lock, so the contact lock is not
    // requested while m_lock is held.
    std::deque<Change> todo;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        todo.swap(m_pending);
    }
    // The held record is also the signed-in user's entry in the contact map,
    // whose fields the network thread merges replies into under the contact
    // lock: change it only under that lock too.
    ynIm()->withContactFields([&] {
        for (Change& c : todo) {
            if (c.login) c.login(*m_login);
        }
    });
    for (Change& c : todo) {
        if (c.config) c.config(*m_config);
    }
}

void CYnCurrentUser::setLogin(const std::shared_ptr<_YnUserLogin>& login, bool full)
{
    if (!login) return;
    apply(profileChange(login, full));
}

// Read this before sending a profile request and pass it to setLoginRead with the reply.
unsigned CYnCurrentUser::profileEdits() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_profileEdits;
}

bool CYnCurrentUser::setLoginRead(const std::shared_ptr<_YnUserLogin>& login, unsigned askedAt)
{
    if (!login) return false;
    Change c = profileChange(login, false);
    c.read = true;
    c.readAskedAt = askedAt;
    return apply(std::move(c));
}

// Counting as an edit makes replies to requests sent earlier out of date.
void CYnCurrentUser::setLoginEdited(const std::shared_ptr<_YnUserLogin>& login)
{
    if (!login) return;
    Change c = profileChange(login, false);
    c.edit = true;
    apply(std::move(c));
}

// A full change takes over the record through copyFrom and marks the user online, whatever the
// source says. A partial one sets just the listed profile fields, so the id, sessionToken and
// verified keep their values, and a source without extend leaves the existing one alone.
CYnCurrentUser::Change CYnCurrentUser::profileChange(const std::shared_ptr<_YnUserLogin>& login, bool full)
{
    // The source belongs to the caller, who may change it later: take a copy.
    std::shared_ptr<const _YnUserLogin> src = cloneLogin(*login);
    Change c;
    if (full) {
        c.login = [src](_YnUserLogin& dst) {
            dst.copyFrom(std::const_pointer_cast<_YnUserLogin>(src));
            dst.online = 1;
        };
    } else {
        c.login = [src](_YnUserLogin& dst) {
            dst.roleId = src->roleId;
            dst.gender = src->gender;
            dst.username = src->username;
            dst.name = src->name;
            dst.nickname = src->nickname;
            dst.reserved2Text = src->reserved2Text;
            dst.reserved3Text = src->reserved3Text;
            dst.avatarUrl = src->avatarUrl;
            dst.signature = src->signature;
            if (src->extend) {
                // The values are copied, not the pointer, because the same change runs on both the
                // snapshot and the held record.
                if (!dst.extend) dst.extend = std::make_shared<_YnUserExtend>();
                *dst.extend = *src->extend;
            }
        };
    }
    return c;
}

void CYnCurrentUser::setExtend(const _YnUserExtend& extend)
{
    const _YnUserExtend src = extend;
    Change c;
    c.login = [src](_YnUserLogin& dst) {
        if (!dst.extend) dst.extend = std::make_shared<_YnUserExtend>();
        *dst.extend = src;
    };
    apply(std::move(c));
}

// Takes over only the switches listed; the other settings keep their values. The row is copied
// first because the replay may run after the caller's row is gone.
void CYnCurrentUser::copySwitches(const _YnUserConfig& row)
{
    const _YnUserConfig src = row;
    Change c;
    c.config = [src](_YnUserConfig& dst) {
        dst.isTopmost = src.isTopmost;
        dst.isPlayWindowTopmost = src.isPlayWindowTopmost;
        dst.isPrompt = src.isPrompt;
        dst.isHideTray = src.isHideTray;
        dst.isRemember = src.isRemember;
        dst.isAutoLogin = src.isAutoLogin;
        dst.isAutoHide = src.isAutoHide;
        dst.shotType = src.shotType;
        dst.sendType = src.sendType;
    };
    apply(std::move(c));
}

void CYnCurrentUser::setVerified(bool verified)
{
    Change c;
    c.login = [verified](_YnUserLogin& dst) { dst.verified = verified ? 1 : 0; };
    apply(std::move(c));
}

// The function runs twice, first on the snapshot under m_lock, then on the held record, possibly
// later on the UI thread. It must give the same result both times, must not call methods here that
// take m_lock, and may capture only what lives until the replay. Pass edit as true when pending
// profile replies should be refused.
void CYnCurrentUser::updateLogin(const std::function<void(_YnUserLogin&)>& change, bool edit)
{
    if (!change) return;
    Change c;
    c.login = change;
    c.edit = edit;
    apply(std::move(c));
}

// The same rules hold for this function as for the one given to updateLogin, except that its
// replay runs outside the contact lock.
void CYnCurrentUser::updateConfig(const std::function<void(_YnUserConfig&)>& change)
{
    if (!change) return;
    Change c;
    c.config = change;
    apply(std::move(c));
}

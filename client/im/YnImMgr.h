#pragma once
// The messaging manager: everything the client knows about the signed-in
// user's IM world (contacts, friend groups and their members; troops through
// the troop cache; open chat dialogs; recent sessions and friend requests)
// and the objects that talk to the servers (the IM channel, the live-course
// worker). It is the messaging service the core calls (IYnImService).
//
// Threads:
//  - login, logout, close and every IYnImService operation: the UI thread;
//    initUser: the account verification's worker thread.
//  - onIoNotify and the steps it uses: the producer's thread (the socket.io
//    client's network thread for channel records); records reach the UI
//    thread only through this object's notifier, where onNotify hands them
//    to the forms.
//  - The contact map's lock (contactLock()) also guards the fields of every
//    contact: the manager and the channel change a contact only while they
//    hold it, and a reader on another thread copies the fields it needs out
//    under it. Lock order where two are held: the contact map's lock first,
//    then the friend-group map's or a group-member map's.
#include <mycpp/singleton.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "YnImHistory.h"
#include "YnImIoImpl.h"
#include "YnImRecords.h"
#include "YnImSeams.h"
#include "YnListRetries.h"
#include "YnMap.h"
#include "YnNotify.h"
#include "YnServices.h"

class CYnImMgr : public CYnNotify,
                 public CYnMap<int, SharedYnUserContactPtr>,
                 public mycpp::singleton<CYnImMgr>,
                 public IYnImService
{
public:
    typedef CYnMap<int, SharedYnUserContactPtr> ContactMap;
    typedef CYnMap<int, SharedYnUserContactPtr> MemberMap;
    typedef std::vector<SharedYnUserContactPtr> Contacts;
    // The open live room's user of an id as a new contact, or empty (the
    // live-course manager's room-user map).
    typedef std::function<SharedYnUserContactPtr(int userId)> LiveRoomContact;
    // The login presenter's sign-in state (1 signed in, 0 not).
    typedef std::function<void(int state)> LoginStateHandler;
    // Signed in elsewhere while no main window exists yet (the sign-in still
    // waits, e.g. behind the verification prompt): ends that sign-in.
    typedef std::function<void()> SignedOutHandler;
    typedef std::function<void(const SharedYnBasePtr& record)> Observer;

    // Who is signed in and what the channel needs to connect.
    struct _YnSignIn
    {
        std::atomic<int> userId{0};
        std::atomic<int> pendingLists{0};  // friend-list replies still awaited
        std::wstring serverUrl;
        std::wstring baseUrl;
        std::wstring userAgent;
    };

    // Type 26: the differences of one friend group after a member list.
    struct _YnItemNotify : public _YnBase
    {
        _YnItemNotify() { type = eImGroupContacts; }
        int groupId = 0;
        Contacts removed;
        Contacts added;
        Contacts kept;
    };

    // How long an IO-thread step waits for the main form by default.
    static constexpr int kMainFormWaitMs = 10000;
    // Sign-in reads the friend groups until the four fixed ones are stored,
    // at most this often, 50 ms apart.
    static constexpr int kGroupReadAttempts = 100;

    CYnImMgr();
    ~CYnImMgr() override;

    // --- installation (start-up and tests)
    void setTroopCache(const std::shared_ptr<IYnImTroopCache>& troops);
    void setDialogMap(const std::shared_ptr<IYnImDialogMap>& dialogs);
    void setLastSession(const std::shared_ptr<IYnImLastSession>& sessions);
    void setApi(const std::shared_ptr<IYnImIoAPI>& api);
    void setLiveRoomContact(const LiveRoomContact& lookup);
    void setLoginStateHandler(const LoginStateHandler& handler);
    void setSignedOutHandler(const SignedOutHandler& handler);
    // Sees every record on the UI thread before it is handed to the forms.
    void setObserver(const Observer& observer);
    void setMainFormWait(int ms) { m_mainFormWaitMs.store(ms); }
    // Called on the producer's thread when troops with waiting messages were
    // set aside, before those the troop cache knows are fetched (tests: a
    // troop list handled at that very moment).
    void setUnreadTroopsObserver(const std::function<void()>& observer)
    {
        std::lock_guard<std::mutex> guard(m_partsLock);
        m_unreadTroopsObserver = observer;
    }
    // Points the table readers' look-ups (contacts, troops, changed
    // pictures) at this manager.
    void installPeers();

    std::shared_ptr<CYnImIoImpl> io() const;
    _YnSignIn& signIn() { return *m_signIn; }
    mycpp::myLock& contactLock() { return getLock(); }
    std::shared_ptr<IYnImTroopCache> troops() const;
    std::shared_ptr<IYnImDialogMap> dialogs() const;
    std::shared_ptr<IYnImLastSession> lastSessions() const;
    std::shared_ptr<IYnImIoAPI> api() const;
    CYnMap<int, SharedYnImGroupPtr>& friendGroups() { return m_friendGroups; }
    CYnMap<int, std::shared_ptr<MemberMap>>& groupMembers() { return m_groupMembers; }

    // --- state, sign-in and shutdown
    bool hasChannel() override;
    void setChannel(const std::shared_ptr<CYnImIoImpl>& channel) override;
    void setConnection(const std::wstring& serverUrl, const std::wstring& baseUrl,
                       const std::wstring& userAgent) override;
    void login(const std::wstring& username, const std::wstring& password,
               const LoginCallback& callback) override;
    void initUser(int userId) override;
    void logout() override;
    void close() override;
    void clear() override;
    void setForce(bool force) override;
    void connect() override;
    void disconnect(bool notify) override;
    // The step by which a contact joins a friend group.
    void mergeIntoGroup(const SharedYnUserContactPtr& contact, const SharedYnImGroupPtr& group,
                        const std::shared_ptr<MemberMap>& members);

    // --- channel results on the producer's thread
    void onIoNotify(const SharedYnBasePtr& record);

    // --- messaging and friend operations
    void sendTextMessage(unsigned timestamp, const std::wstring& text, int destId, bool isTroop) override;
    void sendImageMessage(bool isTroop, const std::wstring& localPath, unsigned timestamp,
                          int destId) override;
    void removeFriend(int groupId, int friendId, bool removeMyself) override;
    void removeFromGroup(int groupId, int userId);
    void setFriendRemark(const std::wstring& remark, int userId) override;
    void updateFriend(int userId, int groupId, const std::wstring& remark) override;
    void addFriendToGroup(int groupId, const SharedYnUserContactPtr& contact) override;
    std::vector<SharedYnImGroupPtr> getFriendGroups() override;
    int loadHistoryMessages(Messages& out, const SharedIYnDialogPtr& dialog) override;
    int countHistoryMessages(const SharedIYnDialogPtr& dialog) override;
    // The page of stored history that `read` asks for, read by the database
    // worker after the writes queued before it, so the UI thread never waits
    // for the database lock. done gets it on the UI thread, unless another
    // user signed in meanwhile; stalled hears once that the lock could not
    // be had since (another client holds it), and done still follows when
    // it can be read.
    void readHistory(const SharedIYnDialogPtr& dialog, const YnHistoryRead& read, const YnHistoryDone& done,
                     const std::function<void()>& stalled) override;
    // How often a read that is not answered looks whether the lock failed.
    static constexpr int kReadWatchMs = 250;
    std::wstring getAvatarPath(int userId);
    SharedIYnDialogPtr getSelfDialog() override;
    SharedYnUserContactPtr getChatContact(int userId);
    void deliverMessageItem(const std::shared_ptr<_YnImIoMessages>& page,
                            const SharedYnImIoMessageItemPtr& item);
    // A conversation's page opens: where this computer's copy of its
    // history may lack messages (the database was started afresh, a session
    // lost writes), the history is fetched from the service and stored once;
    // an open page then offers it. Any thread.
    void fetchHistory(const SharedIYnDialogPtr& dialog);
    // A conversation's page opens: its history where it may be missing, and
    // its received pictures that could not be had are asked for again.
    void conversationOpened(const SharedIYnDialogPtr& dialog);
    // The user pages back to what a bounded fetch left with the service (or
    // past what is stored): its next page is fetched and stored, and an
    // open page is then told (refreshDialogPage). Nothing when the service
    // holds nothing more, or while the conversation is being fetched.
    void fetchOlderHistory(const SharedIYnDialogPtr& dialog);
    // Whether the service holds older messages of the conversation than
    // this computer has (left by a bounded fetch).
    bool hasOlderHistory(const SharedIYnDialogPtr& dialog) const;
    // The service's id below which it holds messages of the conversation
    // that this computer lacks; 0 when there are none. A page of the stored
    // history ends above them (CYnDbMessageImpl::pageQuery).
    int olderHistoryBelow(const SharedIYnDialogPtr& dialog) const;
    // Pages of a history fetch: their size, and how many at most (tests
    // may lower the bound).
    static constexpr int kHistoryPageSize = 100;
    static constexpr int kHistoryPages = 50;
    static void setHistoryPages(int pages) { s_historyPages.store(pages > 0 ? pages : kHistoryPages); }
    // How long the end of a session waits for its writes to be in the file.
    static constexpr int kCleanEndWaitMs = 3000;
    // Fetches a received picture that has no file yet. Without the user
    // (byUser false) only an address on the service's own endpoints is
    // fetched; anything else counts as a picture that could not be had. One
    // fetch per picture at a time: its result reaches every copy asked for
    // and the open page. False for no picture.
    bool loadPicture(const std::shared_ptr<_YnImIoMessageImage>& picture, const SharedIYnDialogPtr& dialog,
                     bool byUser);

    // --- UI-thread dispatch
    void onNotify(const SharedYnBasePtr& record, void* user);
    void onUiNotify(const SharedYnBasePtr& record);
    void showContacts() override;
    void showGroupContacts(const std::shared_ptr<_YnItemNotify>& record);
    void notifyContactChanged(const SharedIYnDialogPtr& dialog);
    void hideGroupContact(const SharedIYnDialogPtr& dialog, int groupId);
    void refreshUserViews(int userId, const SharedIMTroopMemberListPtr& list);
    // The profile windows shown read their user's friend flag again.
    void refreshFriendCards();
    void removeTroop(const SharedIMTroopPtr& troop);
    void onTroopOperation(const std::shared_ptr<_IMIOTroopHandle>& record);
    // The refusal of a troop operation, told to the user once.
    void tellTroopRefusal(const std::shared_ptr<_IMIOTroopHandle>& record, bool self);
    // The text keys of the two windows that show such a notice.
    static constexpr int kChatNoticeKey = 1;
    static constexpr int kMainNoticeKey = 12;
    // True once a main form is registered; waits for it (bounded) off the
    // manager's own thread.
    bool waitMainForm();

    // --- look-ups (any thread)
    SharedYnUserContactPtr lookupContact(int userId) override;
    void withContactFields(const std::function<void()>& work) override;
    SharedYnUserContactPtr findContact(int userId) override;
    SharedYnUserContactPtr getContact(int userId);
    SharedIYnDialogPtr getDialog(bool isTroop, int id) override;
    SharedIMTroopPtr getTroop(int troopId);
    SharedIMTroopPtr getOrAddTroop(int troopId);
    SharedIMTroopMemberPtr getOrAddTroopMember(int troopId, int userId);
    SharedYnImGroupPtr getFriendGroup(int groupId);
    std::wstring getGroupInfo();
    std::wstring getGroupMemberInfo(int troopId);
    std::wstring showUserInfo(int userId);
    std::shared_ptr<_YnImg> downloadTroopLogo(const std::wstring& url, int troopId);

    // --- IO-thread steps of the friend lists
    // keep: ids the reply may not know yet (added here after it was asked).
    void mergeGroupContacts(int groupId, const Contacts& list, const std::set<int>& keep = {});
    // Asks the service for a group's member list and counts the request.
    void askGroupList(const std::shared_ptr<CYnImIoImpl>& channel, int groupId);
    // Counts a group's list reply; returns the friends added here after the
    // request it answers was sent, which that reply cannot contain yet.
    std::set<int> answerGroupList(int groupId);
    void mergeUsers(const Contacts& users, bool overwrite);
    int friendListReceived();

    // --- lists that could not be loaded
    // A friend list, the friend groups or the troop list that failed (a
    // refusal, a malformed answer, none in time) is no empty list: the main
    // window says so, what it showed stays, and the list is asked for again
    // after kListRetryMs, doubling up to kListRetryCapMs, or at once when
    // the user asks; its next answer ends the failure. A change of user
    // ends the tries. Keys: a friend group's id, or one of these two.
    static constexpr int kGroupListKey = 0;  // the friend groups themselves
    static constexpr int kTroopListKey = -1000;
    static constexpr int kListRetryMs = 5000;
    static constexpr int kListRetryCapMs = 300000;
    void setListRetryMs(int ms) { m_listRetries.setFirstMs(ms); }
    bool isListFailed(int key) const { return m_listRetries.isFailed(key); }
    // What the main window shows for a friend group: its own list failed,
    // or, for a server group, the list of the groups.
    bool contactGroupLoadFailed(int groupId);
    void reloadFailedLists(bool troops) override;

    // --- the rest of the messaging service, forwarded to its parts
    void openDialog(const SharedIYnDialogPtr& dialog) override;
    void reopenDialogs() override;
    void closeDialog(const SharedIYnDialogPtr& dialog) override;
    void closeAllDialogs() override;
    void findDialog(const SharedIYnDialogPtr& dialog) override;
    void applyAddFriend(int toUser, const std::wstring& remark) override;
    void responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                const std::wstring& remarkNick) override;
    void answerFriendRequest(int toUser, const std::wstring& remark, int action,
                             const std::wstring& remarkNick,
                             const std::function<void(int, const std::wstring&)>& done) override;
    void updateProfile(const std::wstring& signature) override;
    void createGroup(const std::wstring& name, const std::wstring& avatarLocal, int autoJoin,
                     int liveCourseId, const std::shared_ptr<std::vector<int>>& members) override;
    int addGroupMember(int groupId, const std::vector<int>& userIds) override;
    int removeGroupMember(int groupId, int memberId) override;
    int removeGroup(int groupId) override;
    int updateGroup(int groupId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                    int tempChat) override;
    int updateGroupMember(int groupId, int memberId, const std::wstring& classNick, int forbid,
                          int role) override;
    void mergeTroop(const SharedIMTroopPtr& troop) override;
    void refreshTroops() override;
    void refreshTroopMembers(int troopId) override;
    void downloadTroopLogo(const SharedIMTroopPtr& troop) override;
    void clearTroopTable() override;
    void clearTroopMemberTable() override;
    void showFriendBox() override;
    void clearBoxOpen() override;
    void setCheckAction(int userId, int action) override;
    void queryMoreMessage() override;
    bool hasMoreRequests() override;
    void getLiveCourse() override;
    void getLiveCourseInfo(const SharedIMTroopPtr& troop) override;
    void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& query) override;
    void uploadImage(const std::wstring& path, const UploadCallback& callback) override;

    // A copy of the contact's friend group ids, taken under the contact lock.
    std::set<int> groupIdsOf(const SharedYnUserContactPtr& contact);
    bool isUiThread() const;

private:
    friend class mycpp::singleton<CYnImMgr>;

    void loadLocalData(int userId);
    void fileRecentContact(const SharedYnUserContactPtr& read);
    // True when the page's confirmation leaves the item out: it is stored
    // later, by a step that also confirms it, or not at all (nobody is
    // signed in any more) and the service keeps it.
    bool onMessageItem(const std::shared_ptr<_YnImIoMessages>& page, const SharedYnImIoMessageItemPtr& item);
    // Tells the channel the messages are stored once the rows queued so far
    // are in the database file.
    void confirmWhenStored(bool isTroop, int conversationId, const std::vector<int>& ids);
    void fetchHistoryPage(bool isTroop, int id, long long since, int before, int pages, int userId);
    // Stores the conversation's messages of a history page; true when the
    // page went back past `floor` (a date; 0: none).
    bool storeHistoryPage(bool isTroop, int id, long long floor, int userId,
                          const CYnImIoImpl::HistoryPage& page);
    // A fetch of the conversation ends: `stored` (empty: it failed, asked
    // again later) runs on the UI thread once what it stored is in the
    // database file, for the same user; an open page is then told.
    void finishHistory(bool isTroop, int id, int userId, const std::function<void()>& stored);
    // The end of a session (sign-out, exit): a clean one leaves no gap.
    void endHistorySession();
    void startPicture(const std::shared_ptr<_YnImIoMessageImage>& picture, bool isTroop, bool byUser);
    void onPictureLoaded(const YnImMessageKey& key, bool isTroop, int error,
                         const std::shared_ptr<_YnImg>& image);
    // Asks again for the pictures that could not be had (after a re-sign-in;
    // of one conversation when it opens).
    void retryFailedPictures(const SharedIYnDialogPtr& only = nullptr);
    void onFriendRemoved(int userId);
    void onSendResult(const std::shared_ptr<_YnImIoSendMessage>& result);
    void resumeSession(const std::shared_ptr<_YnUserLogin>& login);
    void showSignatureResult(const SharedYnBasePtr& record);
    void showRemarkResult(const std::shared_ptr<_YnImIoUpdateRemark>& record);
    void recount(const SharedYnImGroupPtr& group, const std::shared_ptr<MemberMap>& members);
    void setDisplayFlags(_YnUserContact& contact);
    void runOnUi(const std::function<void()>& job);
    static bool isServerGroup(const SharedYnImGroupPtr& group);
    // A history read under way. Its answer comes on the database worker and
    // reaches this object only while it lives.
    struct PendingRead
    {
        std::atomic<bool> answered{false};
        int userId = 0;
        long long lockFailures = 0;  // the worker's, when it was asked
        std::function<void()> stalled;
    };
    struct ReadLife
    {
        std::mutex lock;
        CYnImMgr* self = nullptr;
    };
    std::shared_ptr<ReadLife> m_readLife = std::make_shared<ReadLife>();
    void watchRead(const std::shared_ptr<PendingRead>& pending);

    std::unique_ptr<_YnSignIn> m_signIn;
    mutable std::mutex m_partsLock;  // guards the pointers and hooks below
    std::shared_ptr<CYnImIoImpl> m_io;
    std::shared_ptr<IYnImDialogMap> m_dialogs;
    std::shared_ptr<IYnImTroopCache> m_troops;
    std::shared_ptr<IYnImIoAPI> m_api;
    std::shared_ptr<IYnImLastSession> m_lastSessions;
    LiveRoomContact m_liveRoomContact;
    LoginStateHandler m_loginState;
    SignedOutHandler m_signedOut;
    Observer m_observer;
    std::function<void()> m_unreadTroopsObserver;

    CYnMap<int, SharedYnImGroupPtr> m_friendGroups;
    CYnMap<int, std::shared_ptr<MemberMap>> m_groupMembers;
    // Member lists asked per group, replies counted, and the friends added
    // here meanwhile (id -> lists asked when added). Replies come in request
    // order, so a reply numbered at most that count was asked before the add.
    struct GroupListSync
    {
        int asked = 0;
        int answered = 0;
        std::map<int, int> localAdds;
    };
    std::mutex m_listSyncLock;  // also guards m_unreadTroops
    std::map<int, GroupListSync> m_listSync;
    // Troops with waiting messages that the troop cache did not know yet.
    std::set<int> m_unreadTroops;
    void fetchUnreadTroops();

    CYnListRetries m_listRetries{kListRetryMs, kListRetryCapMs};
    std::atomic<unsigned> m_listSerial{0};  // a new one with each clear()
    void listFailed(int key);
    void listAnswered(int key);
    void askListAgain(int key);
    // The main window's notices as they now stand: the list of `key`, or
    // every list (key kShowAllLists).
    static constexpr int kShowAllLists = -1001;
    void showListState(int key);

    std::atomic<int> m_mainFormWaitMs{kMainFormWaitMs};
    // Set when a wait for the main form ran out; later steps of the same
    // sign-in do not wait again (their data stays for showContacts).
    std::atomic<bool> m_mainFormMissing{false};
    bool m_peersInstalled = false;
    // Received pictures being fetched (every copy that waits for the
    // result) and those that could not be had, asked for again after a
    // re-sign-in (the newest kFailedPicturesKept).
    struct FailedPicture
    {
        std::shared_ptr<_YnImIoMessageImage> picture;
        bool isTroop = false;
    };
    static constexpr std::size_t kFailedPicturesKept = 200;
    std::mutex m_picturesLock;
    std::map<YnImMessageKey, std::vector<std::shared_ptr<_YnImIoMessageImage>>> m_picturesLoading;
    std::map<YnImMessageKey, FailedPicture> m_picturesFailed;
    CYnImHistoryGaps m_history;
    std::mutex m_historyLock;
    std::set<std::pair<bool, int>> m_historyFetching;  // (troop, id) under way
    static std::atomic<int> s_historyPages;
    // The storage notices the user was given (bits 1 << kind), once each.
    std::atomic<int> m_storageTold{0};
    void tellStorage(int kind);
};

/*
 * Holds the constant API and page tables and hands out pointers to their rows by index. A lookup
 * uses the index as the array position and does not read the row's own index field, so the two
 * must agree, and both must match the enumerators of the header. The API rows are built through
 * row(), which fills the columns that are the same throughout. Both tables are const with static
 * storage, so returned pointers stay valid while the program runs, belong to the table and need no
 * lock.
 */
#include "YnHttpTable.h"

namespace {

// Every row: first switch 1, user agent 1, first number 0.
constexpr YnHttpApiRow row(int index, YnHttpMethod method, const wchar_t* path,
                           YnHttpEndpoint endpoint = eEndpointApi, bool cookie = true, bool deliver = true,
                           bool flagB = false, int numberB = 0)
{
    // The values follow the field order of YnHttpApiRow, which differs from the parameter order:
    // deliver comes before flagB in a call but after it here. A new field must be added in both
    // places.
    return YnHttpApiRow{
        index,   method,   1,   static_cast<uint8_t>(flagB), static_cast<uint8_t>(cookie), 1, deliver, 0,
        numberB, endpoint, path};
}

// Keep rows in enumerator order. With too few rows the array would still compile, and the tail
// would be zeroed with a null path that the address builder cannot append. Row 0 goes out without
// the session cookie because its reply brings that session, and it has flagB set because the token
// sits in the reply's headers. Rows 1 and 34 turn deliver off, matching the null record they get
// from makeHttpRecord.
const YnHttpApiRow kApiRows[eHttpApiCount] = {
    row(0, eHttpPost, L"/v2/session?platform=4&signType=uid", eEndpointApi, false, true, true),
    row(1, eHttpGet, L"/v2/member/update-online", eEndpointApi, true, false),
    row(2, eHttpGet, L"/v2/member/real-name-status"),
    row(3, eHttpGet, L"/v2/new-live/get-mgr-live?per-page=1000"),
    row(4, eHttpGet, L"/v2/new-live/list?per-page=1000"),
    row(5, eHttpGet, L"/v2/new-live/get-open-live?per-page=1000"),
    row(6, eHttpGet, L"/v2/new-live/public-channel-list?per-page=1000"),
    row(7, eHttpGet, L"/v2/new-live/live-info"),
    row(8, eHttpGet, L"/v2/user/fetch-fan-medal"),
    row(9, eHttpPost, L"/v2/user/set-fan-medal"),
    row(10, eHttpGet, L"/v2/new-live/new-noble-list"),
    row(11, eHttpGet, L"/v2/new-live/last-noble-list"),
    row(12, eHttpPost, L"/v2/new-live/send-treasure"),
    row(13, eHttpPost, L"/v2/new-live/dig-treasure"),
    row(14, eHttpGet, L"/v2/new-live/treasure-dig-info"),
    row(15, eHttpGet, L"/v2/default/front-cover"),
    row(16, eHttpGet, L"/v2/live/set-course-rtmp"),
    row(17, eHttpGet, L"/v2/member/view"),
    row(18, eHttpGet, L"/v2/member/get-user-rbac"),
    row(19, eHttpGet, L"/v2/member"),
    row(20, eHttpGet, L"/v2/exp/user-exchange-gift-score"),
    row(21, eHttpPost, L"/v2/user/update"),
    row(22, eHttpPost, L"/v2/new-live/send-flowers"),
    row(23, eHttpPost, L"/v2/exp/live-exchange"),
    row(24, eHttpGet, L"/poll/instance-list", eEndpointWeb),
    row(25, eHttpGet, L"/poll/instance-last-poll", eEndpointWeb),
    row(26, eHttpGet, L"/v2/order/reward-qrcode"),
    row(27, eHttpGet, L"/v2/order/reward-alipay-qrcode"),
    row(28, eHttpUpload, L"/live/course/upload", eEndpointUpload),
    row(29, eHttpPost, L"/v2/new-live/get-teacher-flowers"),
    row(30, eHttpPost, L"/v2/new-live/review"),
    row(31, eHttpPost, L"/v2/feedback/entrance"),
    row(32, eHttpPost, L"/v2/new-live/live-notice"),
    row(33, eHttpGet, L"/v2/course/share-subject"),
    row(34, eHttpGet, L"/s", eEndpointStat, true, false),
    row(35, eHttpGet, L"/v2/new-live/get-admin-mgr-live", eEndpointApi, true, true, false, 5),
    row(36, eHttpGet, L"/v2/new-live/get-recommend-by-user", eEndpointApi, true, true, false, 5),
    row(37, eHttpGet, L"/api/livecourse/my", eEndpointImApi, true, true, false, 5),
    row(38, eHttpGet, L"/api/livecourse/info", eEndpointImApi, true, true, false, 5),
    row(39, eHttpGet, L"/api/livecourse/student", eEndpointImApi, true, true, false, 5),
};

// Rows 5 to 8 have an empty path, not a null one, so joining base and path gives the plain base
// address.
const YnHttpPageRow kPageRows[eHttpUrlCount] = {
    {0, eEndpointApi, L"/v2/session/verify-cookies"},
    {1, eEndpointWeb, L"/course/default/vip"},
    {2, eEndpointWeb, L"/user"},
    {3, eEndpointWeb, L"/live/course/view"},
    {4, eEndpointWeb, L"/live/course/pc-down-courseware"},
    {5, eEndpointLiveChat, L""},
    {6, eEndpointImServer, L""},
    {7, eEndpointMessage, L""},
    {8, eEndpointImPort80, L""},
    {9, eEndpointWeb, L"/live/course/teacher-count-client-data"},
    {10, eEndpointWeb, L"/user/safe/mobile-verify"},
    {11, eEndpointWeb, L"/user"},
    {12, eEndpointWeb, L"/vote/vote-list.html"},
    {13, eEndpointWeb, L"/vote/vote.html"},
    {14, eEndpointWeb, L"/vote/vote-student-list.html"},
};

}  // namespace

// Accepts 0 to 39; -1 or 40 gives null, which callers must check before reading the row.
const YnHttpApiRow* ynHttpApiRow(int index)
{
    return (index >= 0 && index < eHttpApiCount) ? &kApiRows[index] : nullptr;
}

const YnHttpPageRow* ynHttpPageRow(int index)
{
    return (index >= 0 && index < eHttpUrlCount) ? &kPageRows[index] : nullptr;
}

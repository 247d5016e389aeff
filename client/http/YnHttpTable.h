#pragma once
// The two constant tables that name every address of the class service the
// client uses: the API table (method, switches, headers and whether the
// requester hears the result) and the page table (web pages and the base
// addresses of the socket.io servers). Each row's address is the base
// address of its endpoint (a deployment setting, see YnHttpUrls.h) followed
// by the row's path.
#include <cstdint>

enum YnHttpApiIndex {
    eHttpApiSession = 0,
    eHttpApiUpdateOnline = 1,
    eHttpApiRealNameStatus = 2,
    eHttpApiGetMgrLive = 3,
    eHttpApiLiveList = 4,
    eHttpApiGetOpenLive = 5,
    eHttpApiPublicChannelList = 6,
    eHttpApiLiveInfo = 7,
    eHttpApiFetchFanMedal = 8,
    eHttpApiSetFanMedal = 9,
    eHttpApiNewNobleList = 10,
    eHttpApiLastNobleList = 11,
    eHttpApiSendTreasure = 12,
    eHttpApiDigTreasure = 13,
    eHttpApiTreasureDigInfo = 14,
    eHttpApiFrontCover = 15,
    eHttpApiSetCourseRtmp = 16,
    eHttpApiMemberView = 17,
    eHttpApiGetUserRbac = 18,
    eHttpApiMember = 19,
    eHttpApiUserExchangeGiftScore = 20,
    eHttpApiUserUpdate = 21,
    eHttpApiSendFlowers = 22,
    eHttpApiLiveExchange = 23,
    eHttpApiPollInstanceList = 24,
    eHttpApiPollInstanceLastPoll = 25,
    eHttpApiRewardQrcode = 26,
    eHttpApiRewardAlipayQrcode = 27,
    eHttpApiCourseUpload = 28,
    eHttpApiGetTeacherFlowers = 29,
    eHttpApiReview = 30,
    eHttpApiFeedbackEntrance = 31,
    eHttpApiLiveNotice = 32,
    eHttpApiShareSubject = 33,
    eHttpApiS = 34,
    eHttpApiGetAdminMgrLive = 35,
    eHttpApiGetRecommendByUser = 36,
    eHttpApiLiveCourseMy = 37,
    eHttpApiLiveCourseInfo = 38,
    eHttpApiLiveCourseStudent = 39,
    eHttpApiCount = 40
};

enum YnHttpPageIndex {
    eHttpUrlVerifyCookies = 0,
    eHttpUrlCourseVip = 1,
    eHttpUrlUser = 2,
    eHttpUrlCourseView = 3,
    eHttpUrlCourseware = 4,
    eHttpUrlLiveChatServer = 5,
    eHttpUrlImServer = 6,
    eHttpUrlMessageServer = 7,
    eHttpUrlPort80 = 8,
    eHttpUrlTeacherCountClientData = 9,
    eHttpUrlMobileVerify = 10,
    eHttpUrlUserCenter = 11,
    eHttpUrlVoteList = 12,
    eHttpUrlVote = 13,
    eHttpUrlVoteStudentList = 14,
    eHttpUrlCount = 15
};

// Methods of an API row.
enum YnHttpMethod { eHttpGet = 0, eHttpPost = 1, eHttpUpload = 2 };

// The kinds of endpoint whose base addresses are deployment settings, one
// per column. The IM service is reached on three different ports and the
// upload row over https, so each of those has a base address of its own.
enum YnHttpEndpoint {
    eEndpointApi = 0,   // API service
    eEndpointWeb,       // web site
    eEndpointUpload,    // web site over https (API row 28)
    eEndpointStat,      // statistics collector
    eEndpointImApi,     // IM service API (production without a port, test on 8081)
    eEndpointImServer,  // IM socket.io server (port 8081)
    eEndpointImPort80,  // IM service on port 80
    eEndpointLiveChat,  // live-chat socket.io server (port 8080)
    eEndpointMessage,   // message socket.io server (port 8000, path /message in production)
    eEndpointCount
};

struct YnHttpApiRow
{
    int32_t index;      // equal to the row's position
    int32_t method;     // YnHttpMethod
    uint8_t flagA;      // first switch
    uint8_t flagB;      // second switch: the body begins with the reply's header lines
    uint8_t cookie;     // send the session cookie
    uint8_t userAgent;  // send the user agent
    bool deliver;       // hand the result to the requester
    int32_t numberA;    // first number (given to the library when positive)
    int32_t numberB;    // second number (given to the library when positive)
    YnHttpEndpoint endpoint;
    const wchar_t* path;  // path and fixed query behind the base address
};

struct YnHttpPageRow
{
    int32_t index;
    YnHttpEndpoint endpoint;
    const wchar_t* path;  // empty for the socket.io base addresses
};

// The row of an index, or null for an index outside the table.
const YnHttpApiRow* ynHttpApiRow(int index);
const YnHttpPageRow* ynHttpPageRow(int index);

#pragma once
// The type codes of the live records, on which the live window's event entry
// dispatches. One table for the whole client: every producer takes its codes
// from here and no code is ever given a second meaning.
//
// The low block (4 to 84) comes from the live room service, the high block
// (1022 to 1053) from the media controller and the live manager. Where a
// code carries a derived record, its comment names it; the others are plain
// records (value, text, result code).
enum YnLiveEventType {
    // A course group changed (CYnLiveMgr::_YnItemNotify); for the main window.
    eLiveEventCourseList = 4,
    // Stream states 0 to 4 (value 1034 camera, 1035 screen).
    eLiveEventStreamStatus0 = 6,
    eLiveEventStreamStatus1 = 7,
    eLiveEventStreamStatus2 = 8,
    eLiveEventStreamStatus3 = 9,
    // A stream's first frame arrived (value 1034 camera, 1035 screen).
    eLiveEventStreamStatus4 = 10,
    // A course was opened or entered; consumed by the live manager.
    eLiveEventRoomOpened = 12,
    eLiveEventChatConnected = 22,
    eLiveEventUserListReset = 23,
    // Reserved: the chat's login result (_YnLiveChatOnlineMessage).
    eLiveEventLogined = 25,
    // _YnLiveChatOnlineMessage: users came online, the whole room for the
    // entrance greetings, users went offline (_YnLiveChatOfflineMessage), a
    // user's names changed.
    eLiveEventUsersOnline = 26,
    eLiveEventUsersRefresh = 27,
    eLiveEventUsersOffline = 28,
    eLiveEventUsersUpdate = 29,
    // _YnLiveOneControlMessage (user id, on).
    eLiveEventForbidSpeak = 30,
    eLiveEventHandsUp = 31,
    eLiveEventCancelHandsUp = 32,
    eLiveEventAllowSpeak = 33,
    eLiveEventStopSpeak = 34,
    eLiveEventDismiss = 35,
    eLiveEventChatMessage = 36,
    eLiveEventFlowerResult = 37,
    eLiveEventFlower = 38,
    eLiveEventGiftResult = 39,
    eLiveEventVoteList = 40,
    // _YnLiveChatGiftMessage.
    eLiveEventGift = 41,
    eLiveEventVote = 42,
    eLiveEventUserScore = 44,
    eLiveEventImageSendFailed = 45,
    eLiveEventImage = 46,
    eLiveEventImageLoading = 47,
    eLiveEventReward = 48,
    eLiveEventRewardPaid = 49,
    eLiveEventRewardInfo = 50,
    eLiveEventRewardQRCode = 51,
    eLiveEventTeacherGoldMic = 52,
    eLiveEventGotControl = 53,
    // _YnLiveOneControlMessage: the hand-up mode and the live control.
    eLiveEventControl = 54,
    eLiveEventControlLive = 55,
    eLiveEventReview = 56,
    eLiveEventPopupLive = 57,
    eLiveEventCustomReply = 58,
    // Screen-share sizes added (1), removed (2) or loaded (3): YnLiveShareSizeOpt.
    eLiveEventShareSizeList = 59,
    // YnFansMedalDataArray: the own medals, their clearing, a failure, and
    // the medal a room user now wears.
    eLiveEventFansMedals = 60,
    eLiveEventFansMedalsClear = 61,
    eLiveEventFansMedalError = 62,
    eLiveEventFansMedalWorn = 63,
    // _YnLiveChatOnlineMessage, value 1 for last week: a VIP ranking, the
    // own entry; a plain record clears a ranking.
    eLiveEventVipRanking = 64,
    eLiveEventVipUpdate = 65,
    eLiveEventVipClear = 66,
    // Treasure: sent (plain), dug (plain, value = score), the draw's details
    // (YNUserDigInfo), a draw announced (YNTeasureMsg).
    eLiveEventTreasureSent = 67,
    eLiveEventTreasureDug = 68,
    eLiveEventTreasureInfo = 69,
    eLiveEventTreasure = 70,
    // YnLiveAdsDataWrap.
    eLiveEventAds = 71,
    eLiveEventMyRole = 72,
    eLiveEventRoomTitle = 75,
    eLiveEventRoomNotice = 76,
    eLiveEventMarkResultSilent = 77,
    eLiveEventMarkResult = 78,
    eLiveEventTeacherAvatar = 79,
    // Produced by nobody; the window treats it as 1022.
    eLiveEventRepaintUsersLow = 80,
    eLiveEventTeacherInfo = 81,
    eLiveEventPlayerState = 83,
    eLiveEventTeacherIdent = 84,

    // The member, VIP, search and desk views repaint (the live manager's
    // notifyText).
    eLiveEventRepaintUsers = 1022,

    // Device and room states of the media controller. A plain record's value
    // is 1 for off, closed, empty or failed and 0 otherwise, unless noted.
    eLiveEventMicOpened = 1032,
    eLiveEventPlayerOpened = 1033,
    // A member's camera (_YnLiveSdkOneControl: member id, present).
    eLiveEventCameraOpened = 1034,
    // A member's screen video (_YnLiveSdkOneControl).
    eLiveEventMemberScreen = 1035,
    eLiveEventAccompanyClosed = 1036,
    // The own camera.
    eLiveEventCameraClosed = 1037,
    // Another member's camera video as received.
    eLiveEventCameraState = 1038,
    // The own screen capture.
    eLiveEventScreenDevice = 1039,
    // Another member's screen video as received.
    eLiveEventScreenState = 1040,
    eLiveEventNoMicDevice = 1041,
    eLiveEventNoPlayerDevice = 1042,
    eLiveEventNoCameraDevice = 1043,
    eLiveEventDeviceListEmpty12 = 1044,
    // The camera cannot be used (no camera, audience rights, just entered).
    eLiveEventCameraListEmpty = 1046,
    // Camera and screen push results: 0 started, 1 failed.
    eLiveEventVideoPush = 1047,
    eLiveEventScreenPush = 1048,
    // 0 the AV room was entered, 1 the entry could not start.
    eLiveEventRoomEntered = 1049,
    // The AV room was left and no retry is pending (value 0).
    eLiveEventSdkReport1050 = 1050,
    // A device was plugged in or removed: _YnLiveSdkDeviceDetect.
    eLiveEventDeviceRemoved = 1051,
    // Send and receive rates and qualities: _YnLiveSdkNetworkStat.
    eLiveEventNetworkStat = 1052,
    // Push addresses of a started push: _YnLiveSdkStream.
    eLiveEventPushStream = 1053,
};

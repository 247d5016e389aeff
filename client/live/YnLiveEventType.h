#pragma once
// The type codes of the live records, on which the live window's event entry
// dispatches. One table for the whole client: every producer takes its codes
// from here and no code is ever given a second meaning.
//
// The codes below are the ones the room's media controller sends; the live
// room service and the live window add theirs to the same enumeration.
enum YnLiveEventType {
    // A stream's first frame arrived (value 1034 camera, 1035 screen).
    eLiveEventStreamStatus4 = 10,
    // Screen-share sizes added (1), removed (2) or loaded (3): YnLiveShareSizeOpt.
    eLiveEventShareSizeList = 59,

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

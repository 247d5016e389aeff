#pragma once
// Deployment settings of the room's chat, from the section [chat] of
// service.ini beside the program (a missing or malformed key keeps its
// default; malformed values are logged):
//
//   [chat]
//   ; Engine.IO protocol of the live chat server: 4 (default) or 3
//   engine_io=4
//   ; the web host of the placeholder picture "/static/images/sendingBmp.gif"
//   ; (an http or https address)
//   placeholder_host=http://www.test.liveclass.example
//   ; the teachers' badges: user id and badge (1 superfine, 2 five star,
//   ; 3 popular), comma-separated pairs "id:badge"
//   teacher_badges=...
//   ; the service's time zone for poll end times, minutes east of UTC;
//   ; empty (default) reads them in the local zone
//   service_utc_offset=
#include <string>
#include <utility>
#include <vector>

struct YnLiveChatSettings
{
    int engineIo = 4;
    std::string placeholderHost;
    std::vector<std::pair<int, int>> teacherBadges;
    bool hasServiceOffset = false;
    int serviceOffsetMinutes = 0;

    // The placeholder picture's full address.
    std::string placeholderUrl() const;
};

// The program's settings: the defaults read over by service.ini (once).
const YnLiveChatSettings& ynLiveChatSettings();
// Reads the section from an INI file over the defaults (tests); false when
// the file cannot be read.
bool ynLoadLiveChatSettings(const std::wstring& path, YnLiveChatSettings& settings);
// The built-in defaults: 10 badge entries (badge 3, 1, 1, then seven 2).
YnLiveChatSettings ynDefaultLiveChatSettings();

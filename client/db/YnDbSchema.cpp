/*
 * Holds the SQL text that creates and upgrades the tables, as constant wide strings that a table
 * class hands to a statement. The include above is needed for linking: a namespace-level const
 * pointer is private to its source file unless an extern declaration comes first. CREATE TABLE IF
 * NOT EXISTS leaves an existing table as it is, so a column added to one of these texts does not
 * reach older files without an ALTER. The index texts have no such clause, so running one twice on
 * a database fails.
 */
#include "YnDbSchema.h"

namespace YnDbSchema {

// Both userId and username are unique, so an INSERT OR REPLACE that brings a known username under
// a new userId removes the old row.
const wchar_t* const kUser =
    L"CREATE TABLE IF NOT EXISTS ynUser ([userId] INTEGER PRIMARY KEY, [username] TEXT NOT NULL UNIQUE, "
    L"[password] TEXT DEFAULT NULL, [avatarUrl] TEXT DEFAULT NULL, [isTopmost] INTEGER DEFAULT 1, "
    L"[isPlayWindowTopMost] INTEGER DEFAULT 0, [isPrompt] INTEGER DEFAULT 0, [isHideTray] INTEGER DEFAULT 0, "
    L"[isRemember] INTEGER DEFAULT 0, [isAutoLogin] INTEGER DEFAULT 0, [isAutoHide] INTEGER DEFAULT 1, "
    L"[sendType] INTEGER DEFAULT 0, [shotType] INTEGER DEFAULT 0, [loginDt] INTEGER DEFAULT 0)";

const wchar_t* const kCookie =
    L"CREATE TABLE IF NOT EXISTS ynCookie ([id] INTEGER PRIMARY KEY, [name] TEXT DEFAULT NULL, "
    L"[value] TEXT DEFAULT NULL)";

const wchar_t* const kImg =
    L"CREATE TABLE IF NOT EXISTS ynImg ([imgId] INTEGER DEFAULT -1 NOT NULL, [imgType] INTEGER DEFAULT -1 "
    L"NOT "
    L"NULL, [hashCode] INTEGER DEFAULT 0 NOT NULL, [urlPath] TEXT NOT NULL, [localPath] TEXT NOT NULL)";
// An image is identified by imgId and imgType together, so the same imgId may occur once for each
// imgType.
const wchar_t* const kImgIndex =
    L"CREATE UNIQUE INDEX \"idx_img\" ON \"ynImg\" (\"imgId\" ASC, \"imgType\" ASC)";

// One version text per id, for instance id 11 with "1.2" for ynTroopMember.
const wchar_t* const kVersion =
    L"CREATE TABLE IF NOT EXISTS ynVersion ([id] INTEGER PRIMARY KEY NOT NULL, [version] VARCHAR NOT NULL)";

const wchar_t* const kContactGroup =
    L"CREATE TABLE IF NOT EXISTS ynContactGroup ([id] INTEGER PRIMARY KEY, [type] INTEGER DEFAULT 0, "
    L"[name] TEXT DEFAULT NULL, [info] TEXT DEFAULT NULL)";

const wchar_t* const kContactItem =
    L"CREATE TABLE IF NOT EXISTS ynContactItem ([userId] INTEGER DEFAULT -1 NOT NULL, [groupId] INTEGER "
    L"DEFAULT -1 NOT NULL, [avatarId] INTEGER DEFAULT 0, [inviteId] INTEGER DEFAULT 0, [role] INTEGER "
    L"DEFAULT "
    L"0, [gender] INTEGER DEFAULT 0, [name] TEXT DEFAULT NULL, [username] TEXT DEFAULT NULL, [nickname] TEXT "
    L"DEFAULT NULL, [remark] TEXT DEFAULT NULL, [signature] TEXT DEFAULT NULL, [registerDt] INTEGER DEFAULT "
    L"0)";
// One user can stand in several groups, but once in each. With groupId first, the index also
// serves lookups by group alone.
const wchar_t* const kContactItemIndex =
    L"CREATE UNIQUE INDEX \"idx_contact_item\" ON \"ynContactItem\" (\"groupId\" ASC, \"userId\" ASC)";

// userId is the primary key, so there is at most one row per user, whatever its action or msgType.
const wchar_t* const kContactCheckItem =
    L"CREATE TABLE IF NOT EXISTS ynContactCheckItem ([userId] INTEGER PRIMARY KEY, [action] INTEGER DEFAULT "
    L"0, [msgType] INTEGER DEFAULT 0, [recieveDate] INTEGER DEFAULT 0, [remark] TEXT DEFAULT NULL)";
const wchar_t* const kContactCheckItemIndex =
    L"CREATE UNIQUE INDEX \"idx_contact_check_item\" ON \"ynContactCheckItem\" (\"userId\" ASC)";

const wchar_t* const kLastMessage =
    L"CREATE TABLE IF NOT EXISTS ynLastMessage ([id] INTEGER NOT NULL, [type] INTEGER DEFAULT 0, [msgId] "
    L"INTEGER DEFAULT 0)";
// Allows one row for each pair of id and type: id 7 may appear with type 0 and again with type 1.
const wchar_t* const kLastMessageIndex =
    L"CREATE UNIQUE INDEX \"idx_last_message\" ON \"ynLastMessage\" (\"id\" ASC, \"type\" ASC)";

const wchar_t* const kMessages =
    L"CREATE TABLE IF NOT EXISTS ynMessages ([msgId] INTEGER NOT NULL, [type] INTEGER DEFAULT 0, [msgType] "
    L"INTEGER DEFAULT 0, [sid] INTEGER DEFAULT 0, [rid] INTEGER DEFAULT 0, [recieveDate] INTEGER DEFAULT 0, "
    L"[isRead] INTEGER DEFAULT 0, [payload] TEXT DEFAULT NULL, [url] TEXT DEFAULT NULL)";
// ADD puts the column at the end, and url is also last in kMessages, so upgraded and new tables
// share one column order. It fails on a table that already has url.
const wchar_t* const kMessagesAddUrl = L"ALTER TABLE ynMessages ADD [url] TEXT DEFAULT NULL";
// msgId alone does not identify a message: the same number may be stored again when type, sid or
// rid differs. An upsert replaces a row only if all four match.
const wchar_t* const kMessagesIndex =
    L"CREATE UNIQUE INDEX \"idx_message\" ON \"ynMessages\" (\"msgId\" ASC, \"type\" ASC ,\"sid\" ASC, "
    L"\"rid\" "
    L"ASC)";

const wchar_t* const kTroop =
    L"CREATE TABLE IF NOT EXISTS ynTroop ([id] INTEGER PRIMARY KEY, [name] TEXT DEFAULT NULL, [logo] TEXT "
    L"DEFAULT NULL, [courseId] INTEGER DEFAULT -1, [status] INTEGER DEFAULT -1, [creator] INTEGER DEFAULT "
    L"-1, "
    L"[forbid] INTEGER DEFAULT -1, [autoJoin] INTEGER DEFAULT -1, [temp] INTEGER DEFAULT -1, [createTime] "
    L"INTEGER DEFAULT -1)";

// The NOT NULL columns have no defaults, so an insert must supply each of them. gender is TEXT
// here, while ynContactItem keeps it as INTEGER.
const wchar_t* const kTroopMember =
    L"CREATE TABLE IF NOT EXISTS ynTroopMember ([id] INTEGER NOT NULL, [groupId] INTEGER NOT NULL, [userId] "
    L"INTEGER NOT NULL, [avatar] TEXT DEFAULT NULL, [nick] TEXT DEFAULT NULL, [username] TEXT DEFAULT NULL, "
    L"[gender] TEXT DEFAULT NULL, [classNick] TEXT DEFAULT NULL, [forbid] INTEGER NOT NULL, [grole] INTEGER "
    L"NOT NULL, [role] INTEGER NOT NULL, [roles] INTEGER NOT NULL, [status] INTEGER NOT NULL, [createTime] "
    L"INTEGER NOT NULL)";
const wchar_t* const kTroopMemberIndex =
    L"CREATE UNIQUE INDEX \"idx_troop_memver\" ON \"ynTroopMember\" (\"id\" ASC, \"groupId\" ASC)";

// refuseTime is in seconds since 1970, as CYnDbRefuse::add writes it; -1 stands in a row inserted
// without a time.
const wchar_t* const kRefuse =
    L"CREATE TABLE IF NOT EXISTS ynRefuse ([id] INTEGER PRIMARY KEY, [refuseTime] INTEGER DEFAULT -1)";

const wchar_t* const kContactTroopItem =
    L"CREATE TABLE IF NOT EXISTS ynContactTroopItem ([id] INTEGER DEFAULT -1 NOT NULL, [groupId] INTEGER "
    L"DEFAULT -1 NOT NULL, [courseId] INTEGER DEFAULT 0 NOT NULL, [avatarId] INTEGER DEFAULT 0, [name] TEXT "
    L"DEFAULT NULL, [createDT] INTEGER DEFAULT 0)";
const wchar_t* const kContactTroopItemIndex =
    L"CREATE UNIQUE INDEX \"idx_contact_troop_item\" ON \"ynContactTroopItem\" (\"groupId\" ASC, \"id\" ASC)";

const wchar_t* const kLiveGroup =
    L"CREATE TABLE IF NOT EXISTS ynLiveGroup ([id] INTEGER PRIMARY KEY, [name] TEXT DEFAULT NULL, [info] "
    L"TEXT DEFAULT NULL, [url] TEXT DEFAULT NULL)";

const wchar_t* const kLiveItem =
    L"CREATE TABLE IF NOT EXISTS ynLiveItem ([liveId] INTEGER DEFAULT 0 NOT NULL, [groupId] INTEGER DEFAULT "
    L"0 "
    L"NOT NULL, [realId] INTEGER DEFAULT 0, [categoryId] INTEGER DEFAULT 0, [scheduleId] INTEGER DEFAULT 0, "
    L"[type] INTEGER DEFAULT 0, [status] INTEGER DEFAULT 0, [passStatus] INTEGER DEFAULT 0, [startTime] "
    L"INTEGER DEFAULT 0, [endTime] INTEGER DEFAULT 0, [liveName] TEXT DEFAULT NULL, [livePass] TEXT DEFAULT "
    L"NULL, [teacher] TEXT DEFAULT NULL, [imageUrl] TEXT DEFAULT NULL)";
// The same liveId may be listed under several groups, but only once in each.
const wchar_t* const kLiveItemIndex =
    L"CREATE UNIQUE INDEX \"idx_live_item\" ON \"ynLiveItem\" (\"groupId\" ASC, \"liveId\" ASC)";

const wchar_t* const kReply =
    L"CREATE TABLE IF NOT EXISTS ynReply ([id] INTEGER DEFAULT -1 NOT NULL, [text] TEXT NOT NULL, [readOnly] "
    L"INTEGER DEFAULT 0)";
const wchar_t* const kReplyIndex = L"CREATE UNIQUE INDEX \"idx_reply\" ON \"ynReply\" (\"id\" ASC)";

const wchar_t* const kShareSize =
    L"CREATE TABLE IF NOT EXISTS ynShareSize ([id] INTEGER DEFAULT -1 NOT NULL, [width] INTEGER DEFAULT 0, "
    L"[height] INTEGER DEFAULT 0)";
const wchar_t* const kShareSizeIndex =
    L"CREATE UNIQUE INDEX \"idx_ShareSize\" ON \"ynShareSize\" (\"id\" ASC)";

// Adds the column at the end of an older table, whereas kUser has it in the middle. Column
// positions therefore differ between upgraded and new files, so ynUser has to be read by column
// name. The default must stay equal to the one in kUser.
const wchar_t* const kUserAddPlayWindowTopMost =
    L"ALTER TABLE 'ynUser' ADD  'isPlayWindowTopMost' INTEGER DEFAULT 0";

const wchar_t* const kTroopMemberVersion = L"1.2";
const wchar_t* const kLastMessageVersion = L"1.1";
const wchar_t* const kContactCheckVersion = L"1.1";

}  // namespace YnDbSchema

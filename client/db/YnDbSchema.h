#pragma once
// The CREATE statements of the local databases, exactly as the tables are
// laid out, and the layout versions of the versioned tables.
namespace YnDbSchema {

// Shared database.
extern const wchar_t* const kUser;
extern const wchar_t* const kCookie;
// Both databases.
extern const wchar_t* const kImg;
extern const wchar_t* const kImgIndex;
extern const wchar_t* const kVersion;
// Per-user database.
extern const wchar_t* const kContactGroup;
extern const wchar_t* const kContactItem;
extern const wchar_t* const kContactItemIndex;
extern const wchar_t* const kContactCheckItem;
extern const wchar_t* const kContactCheckItemIndex;
extern const wchar_t* const kLastMessage;
extern const wchar_t* const kLastMessageIndex;
extern const wchar_t* const kMessages;
extern const wchar_t* const kMessagesAddUrl;
extern const wchar_t* const kMessagesIndex;
extern const wchar_t* const kTroop;
extern const wchar_t* const kTroopMember;
extern const wchar_t* const kTroopMemberIndex;
extern const wchar_t* const kRefuse;
extern const wchar_t* const kContactTroopItem;
extern const wchar_t* const kContactTroopItemIndex;
extern const wchar_t* const kLiveGroup;
extern const wchar_t* const kLiveItem;
extern const wchar_t* const kLiveItemIndex;
extern const wchar_t* const kReply;
extern const wchar_t* const kReplyIndex;
extern const wchar_t* const kShareSize;
extern const wchar_t* const kShareSizeIndex;

// The one column upgrade of older files.
extern const wchar_t* const kUserAddPlayWindowTopMost;

// Versioned tables (rows of the per-user ynVersion).
enum : int {
    eTableTroopMember = 11,
    eTableLastMessage = 12,
    eTableContactCheck = 13,
};
extern const wchar_t* const kTroopMemberVersion;   // "1.2"
extern const wchar_t* const kLastMessageVersion;   // "1.1"
extern const wchar_t* const kContactCheckVersion;  // "1.1"

}  // namespace YnDbSchema

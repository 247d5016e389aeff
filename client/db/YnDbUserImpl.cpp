/*
 * Keeps the login settings of each user in the ynUser table, with the remembered password
 * enciphered. insert enciphers the password on its way in, and readRow deciphers it on its way out
 * for both lookups, through the same cipherPassword. The key is shared by the whole process: it is
 * read from the settings on first use unless setCipherKey has supplied one. A password that cannot
 * be handled becomes an empty text, while the rest of the row is still stored or returned.
 */
#include "YnDbUserImpl.h"

#include <ICodeLibrary.h>
#include <YnDbW.h>
#include <YnLog.h>
#include <mycpp/myString.h>

#include <ctime>
#include <mutex>
#include <vector>

#include "YnDbSchema.h"
#include "YnDbSettings.h"
#include "YnUser.h"

namespace {

const char* const kLogSource = "db\\YnDbUserImpl";
const char* const kDefaultKey = "mirolunafekopazi";
// The length byte in front of the text says how many bytes follow; texts that
// do not fit in it are not remembered.
const size_t kMaxPasswordBytes = 255;

// Guards both the key and its loaded flag.
std::mutex g_keyMutex;
std::string g_key;
// A separate flag, so that an empty key also counts as loaded.
bool g_keyLoaded = false;

// Ties the cipher library to a scope, so each early return in cipherPassword destroys it. Do not
// copy it: both copies would destroy the same library.
struct CodeLibrary
{
    CodeLibrary() : lib(CreateCodeLibrary(eCodeKindBlock8)) {}
    ~CodeLibrary() { DestroyCodeLibrary(&lib); }
    ICodeLibrary* lib;
};

// The record must already stand on a row. A password that fails to decipher arrives empty, with
// the other fields intact.
void readRow(IDbRecord* record, _YnUserConfig& row)
{
    row.userId = ynDbInt(record, L"userId");
    row.username = ynDbText(record, L"username");
    row.password = CYnDbUserImpl::cipherPassword(ynDbText(record, L"password"), 1);
    row.avatarUrl = ynDbText(record, L"avatarUrl");
    row.isAutoHide = ynDbInt(record, L"isAutoHide") != 0;
    row.isAutoLogin = ynDbInt(record, L"isAutoLogin") != 0;
    row.isHideTray = ynDbInt(record, L"isHideTray") != 0;
    row.isPrompt = ynDbInt(record, L"isPrompt") != 0;
    row.isRemember = ynDbInt(record, L"isRemember") != 0;
    row.isTopmost = ynDbInt(record, L"isTopmost") != 0;
    row.isPlayWindowTopmost = ynDbInt(record, L"isPlayWindowTopMost") != 0;
    row.sendType = ynDbInt(record, L"sendType") != 0;
    row.shotType = ynDbInt(record, L"shotType") != 0;
    row.loginDt = ynDbInt64(record, L"loginDt");
}

}  // namespace

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// key.
std::string CYnDbUserImpl::cipherKey()
{
    std::lock_guard<std::mutex> guard(g_keyMutex);
    if (!g_keyLoaded) {
        g_key = YnDbSettings::read("password_key", kDefaultKey);
        g_keyLoaded = true;
    }
    return g_key;
}

// Also marks the key as loaded, which keeps cipherKey from replacing it with the one in the
// settings. Passwords already stored are not enciphered again.
void CYnDbUserImpl::setCipherKey(const std::string& key)
{
    std::lock_guard<std::mutex> guard(g_keyMutex);
    g_key = key;
    g_keyLoaded = true;
}

// Mode 0 enciphers and any other mode deciphers. The enciphered form is a length byte, the text
// and padding, encrypted in blocks of 8 and turned into characters. Empty input gives empty output
// both ways, and so does every failure.
std::wstring CYnDbUserImpl::cipherPassword(const std::wstring& text, int mode)
{
    const bool encipher = mode == 0;
    CodeLibrary code;
    const std::string key = cipherKey();
    // These two calls report success as 0, whereas encrypt, decrypt and the text conversions below
    // report failure as 0.
    if (!code.lib || code.lib->setConfig(8) != 0 ||
        !code.lib->setKey(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()))) {
        YNLOG_ERROR(kLogSource) << L"密码加密库不可用或密钥无效";
        return std::wstring();
    }
    const std::string narrow = mycpp::myString::toStringA(text);
    if (narrow.empty()) {
        return std::wstring();
    }

    if (encipher) {
        // The limit counts converted bytes, not wide characters.
        if (narrow.size() > kMaxPasswordBytes) {
            YNLOG_WARN(kLogSource) << L"密码过长 (" << static_cast<int>(narrow.size())
                                   << L" 字节), 不记住密码";
            return std::wstring();
        }
        std::vector<unsigned char> plain;
        // The extra 8 cover the length byte and at most 7 bytes of padding.
        plain.reserve(narrow.size() + 8);
        plain.push_back(static_cast<unsigned char>(narrow.size() & 0xFF));
        plain.insert(plain.end(), narrow.begin(), narrow.end());
        // Ten bytes of text make 11 with the length byte and get 5 of padding, 16 in all; seven
        // make exactly 8 and get none. The padding must not be 0, because deciphering stops at the
        // first zero byte.
        while (plain.size() % 8 != 0) {
            plain.push_back(1);
        }
        std::vector<unsigned char> cipher(plain.size());
        int cipherLen = static_cast<int>(cipher.size());
        if (!code.lib->encrypt(plain.data(), static_cast<int>(plain.size()), cipher.data(), cipherLen)) {
            return std::wstring();
        }
        // Four characters for each started group of three bytes, plus one spare: 16 bytes need 6
        // groups, so 25 characters.
        std::vector<char> out(4 * ((cipherLen + 2) / 3) + 1);
        int outLen = static_cast<int>(out.size());
        if (!code.lib->toText(cipher.data(), cipherLen, out.data(), outLen)) {
            return std::wstring();
        }
        return mycpp::myString::toString(std::string(out.data(), outLen));
    }

    auto refuse = [] {
        // Never hand the stored cipher text back as if it were the password.
        YNLOG_WARN(kLogSource) << L"记住的密码无法解密, 需重新输入";
        return std::wstring();
    };
    std::vector<unsigned char> cipher(narrow.size());
    int cipherLen = static_cast<int>(cipher.size());
    if (!code.lib->fromText(narrow.data(), static_cast<int>(narrow.size()), cipher.data(), cipherLen)) {
        return refuse();
    }
    // At least one element, so the buffer is not empty even when nothing was decoded.
    std::vector<unsigned char> plain(cipherLen > 0 ? cipherLen : 1);
    int plainLen = static_cast<int>(plain.size());
    if (!code.lib->decrypt(cipher.data(), cipherLen, plain.data(), plainLen)) {
        return refuse();
    }
    size_t used = 0;
    // Counts the bytes before the first zero; only these can hold the length byte, text and
    // padding.
    while (used < static_cast<size_t>(plainLen) && plain[used] != 0) {
        ++used;
    }
    // Must come before the length check: used is unsigned, so used - 1 would wrap to a huge number
    // and let any length pass.
    if (used == 0) {
        return refuse();
    }
    const size_t length = plain[0];  // unsigned: 128 to 255 bytes round-trip
    // For "abc" the block is 3, the letters and four bytes of padding: used is 8 and 3 fits into
    // 7. A first byte of 200 in such a block is refused.
    if (length > used - 1) {
        return refuse();
    }
    return mycpp::myString::toString(std::string(reinterpret_cast<const char*>(plain.data()) + 1, length));
}

void CYnDbUserImpl::create() const
{
    if (!ensureTable(*this, L"ynUser", [this] { put(CYnDbStatement(YnDbSchema::kUser)); })) {
        return;  // created just now, in the current layout
    }
    // Older files lack isPlayWindowTopMost. The column list of the statement
    // is there even when the table holds no row, so an empty old table is
    // upgraded as well.
    bool hasColumn = true;
    bool read = false;
    query(CYnDbStatement(L"select * from ynUser limit 1"), false, [&](IDbRecord* record) {
        read = true;
        hasColumn = ynDbHasColumn(record, L"isPlayWindowTopMost");
    });
    // Without a record the layout is unknown, so the table is altered only after the columns were
    // really looked at.
    if (read && !hasColumn) {
        put(CYnDbStatement(YnDbSchema::kUserAddPlayWindowTopMost));
    }
}

bool CYnDbUserImpl::exists(int userId) const
{
    bool found = false;
    query(CYnDbStatement(L"select * from ynUser where userId=? limit 1", {userId}), false,
          [&](IDbRecord* record) { found = ynDbFirstIntIsSet(record); });
    return found;
}

// Returns the matching row, or null for no match or an unsupported column. A column name cannot be
// bound as a parameter, so it is joined into the SQL and limited to two fixed names.
std::shared_ptr<_YnUserConfig> CYnDbUserImpl::getBy(const std::wstring& column, const CYnDbParam& value) const
{
    // Only the two key columns are looked up by; the name is not caller text.
    if (column != L"username" && column != L"userId") {
        return nullptr;
    }
    auto row = std::make_shared<_YnUserConfig>();
    // Marks the row as not filled. An id of 0 would not do, since it could not be told from a
    // stored 0.
    row->userId = -9999;
    query(CYnDbStatement(L"select * from ynUser where " + column + L"=? limit 1", {value}), false,
          [&](IDbRecord* record) {
              if (record->next()) {
                  readRow(record, *row);
              }
          });
    if (row->userId == -9999) {
        return nullptr;
    }
    return row;
}

std::shared_ptr<_YnUserConfig> CYnDbUserImpl::getByName(const std::wstring& name) const
{
    return getBy(L"username", name);
}

std::shared_ptr<_YnUserConfig> CYnDbUserImpl::getById(int id) const
{
    return getBy(L"userId", id);
}

// True means that the statement was handed to put, not that the row has reached the database.
bool CYnDbUserImpl::insert(const std::shared_ptr<_YnUserConfig>& record) const
{
    if (!record) {
        return false;
    }
    // Without isRemember an empty text is stored, so a password remembered earlier is overwritten.
    const std::wstring stored = record->isRemember ? cipherPassword(record->password, 0) : std::wstring();
    // The values follow the column list by position. The flags are cast to bool and stored as 0 or
    // 1, and loginDt is the current time, not the value in the record.
    put(CYnDbStatement(
        L"INSERT OR REPLACE INTO ynUser(userId,username,password,avatarUrl,isTopmost,isPlayWindowTopMost,"
        L"isPrompt,isHideTray,isRemember,isAutoLogin,isAutoHide,sendType,shotType,loginDt)VALUES(?,?,?,?,?,?,"
        L"?,?,?,"
        L"?,?,?,?,?);",
        {record->userId, record->username, stored, record->avatarUrl, bool(record->isTopmost),
         bool(record->isPlayWindowTopmost), bool(record->isPrompt), bool(record->isHideTray),
         bool(record->isRemember), bool(record->isAutoLogin), bool(record->isAutoHide),
         bool(record->sendType), bool(record->shotType), static_cast<long long>(std::time(nullptr))}));
    return true;
}

#include "YnDbMessage.h"

#include <YnDbW.h>
#include <YnLog.h>

#include <algorithm>

#include "YnDbSchema.h"

namespace {

// Content kinds that are stored.
bool isStoredKind(int kind)
{
    return kind == 1 || kind == 5;
}

// Files of older versions kept a received picture's address in the payload
// until its file came: anything that looks like an address ("scheme://..."
// or "//host/...") is one; the rest is a file.
bool isPictureAddress(const std::wstring& payload)
{
    if (payload.rfind(L"//", 0) == 0) return true;
    const std::size_t colon = payload.find(L"://");
    if (colon == std::wstring::npos || colon < 2) return false;  // "C:/..." is a path
    for (std::size_t i = 0; i < colon; ++i) {
        const wchar_t c = payload[i];
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!letter && !(i > 0 && ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.')))
            return false;
    }
    return true;
}

std::shared_ptr<_YnImIoMessageContent> readRow(IDbRecord* record)
{
    const int kind = ynDbInt(record, L"msgType");
    std::shared_ptr<_YnImIoMessageContent> message;
    if (kind == 1) {
        auto text = std::make_shared<_YnImIoMessageText>();
        text->text = ynDbText(record, L"payload");
        message = text;
    } else if (kind == 5) {
        auto image = std::make_shared<_YnImIoMessageImage>();
        std::wstring payload = ynDbText(record, L"payload");
        // The address and the file have a column each; a row of an older
        // version (no address column, or NULL in it) holds one of the two.
        if (const wchar_t* url = record->get<const wchar_t*>(L"url", nullptr)) {
            image->url = url;
            image->localPath = std::move(payload);
        } else if (isPictureAddress(payload)) {
            image->url = std::move(payload);
        } else {
            image->localPath = std::move(payload);
        }
        message = image;
    } else {
        return nullptr;
    }
    message->id = ynDbInt(record, L"msgId");
    message->session = ynDbInt(record, L"type");
    message->contentType = kind;
    message->fromId = ynDbInt(record, L"sid");
    message->toId = ynDbInt(record, L"rid");
    message->isRead = ynDbInt(record, L"isRead") != 0;
    message->date = ynDbInt(record, L"recieveDate");
    return message;
}

// The rows of a dialog: a troop's are the messages sent to the troop; a
// contact's are the one-to-one messages sent by or to the contact.
std::wstring dialogCondition(const std::shared_ptr<_IYnDialog>& dialog, std::vector<CYnDbParam>& params)
{
    const int id = dialog->getId();
    if (dialog->isTroop()) {
        params.push_back(id);
        return L" (rid=? and type=0) ";
    }
    params.push_back(id);
    params.push_back(id);
    return L" ((sid=? or rid=?) and type=1) ";
}

// The rows older than the mark, in the order of the pages (date, id, then
// sender).
std::wstring olderThan(const CYnDbMessageMark& before, std::vector<CYnDbParam>& params)
{
    if (before.date <= 0) return std::wstring();
    params.push_back(before.date);
    if (before.id == 0) return L" AND recieveDate<?";
    params.push_back(before.date);
    params.push_back(before.id);
    params.push_back(before.id);
    params.push_back(before.sender);
    return L" AND (recieveDate<? OR (recieveDate=? AND (msgId<? OR (msgId=? AND sid<?))))";
}

// The rows of the dialog in the order of the pages no older than its oldest
// stored message of the service's id `gapBelow` or above: below that, the
// service holds messages that are not stored here. None when nothing of
// that id or above is stored.
std::wstring aboveGap(const std::shared_ptr<_IYnDialog>& dialog, int gapBelow,
                      std::vector<CYnDbParam>& params)
{
    if (gapBelow <= 0) return std::wstring();
    const std::wstring conversation = dialogCondition(dialog, params);
    params.push_back(gapBelow);
    return L" AND (recieveDate,msgId,sid)>=(SELECT recieveDate,msgId,sid FROM ynMessages WHERE " +
           conversation + L" AND msgId>=? ORDER BY recieveDate,msgId,sid LIMIT 1)";
}

}  // namespace

void CYnDbMessageImpl::create() const
{
    if (!ensureTable(*this, L"ynMessages", [this] {
            put(CYnDbStatement(YnDbSchema::kMessages));
            put(CYnDbStatement(YnDbSchema::kMessagesIndex));
        })) {
        return;  // created just now, in the current layout
    }
    // Older files lack the address column; their rows stay as they are.
    bool hasColumn = true;
    bool read = false;
    query(CYnDbStatement(L"select * from ynMessages limit 1"), false, [&](IDbRecord* record) {
        read = true;
        hasColumn = ynDbHasColumn(record, L"url");
    });
    if (read && !hasColumn) {
        put(CYnDbStatement(YnDbSchema::kMessagesAddUrl));
    }
}

std::shared_ptr<_YnImIoMessageContent> CYnDbMessageImpl::getLastMessage(int ownId, int partnerId) const
{
    const std::wstring conversation =
        L"((type=1 and ((sid=? and rid=?) or (sid=? and rid=?))) or (type=0 and rid=?))";
    CYnDbStatement statement(
        L"select * from ynMessages where msgId=(select max(msgId) from ynMessages where " + conversation +
        L") and " + conversation);
    for (int i = 0; i < 2; ++i) {
        for (int value : {ownId, partnerId, partnerId, ownId, partnerId}) statement.add(value);
    }
    std::shared_ptr<_YnImIoMessageContent> slot;
    query(statement, false, [&](IDbRecord* record) {
        while (record->next()) {
            slot = readRow(record);
            if (!slot) {
                break;
            }
        }
    });
    return slot;
}

int CYnDbMessageImpl::getMessages(const std::shared_ptr<_IYnDialog>& dialog,
                                  const std::shared_ptr<YnDbMessageList>& list, int beforeDate) const
{
    CYnDbMessageMark before;
    before.date = beforeDate > 0 ? beforeDate : 0;
    return getMessages(dialog, list, before);
}

int CYnDbMessageImpl::getMessages(const std::shared_ptr<_IYnDialog>& dialog,
                                  const std::shared_ptr<YnDbMessageList>& list,
                                  const CYnDbMessageMark& before, int gapBelow) const
{
    if (!dialog || !list) {
        return list ? static_cast<int>(list->size()) : 0;
    }
    query(pageQuery(dialog, before, ePageSize, gapBelow), false,
          [&](IDbRecord* record) { readPage(record, ePageSize, *list); });
    return static_cast<int>(list->size());
}

CYnDbStatement CYnDbMessageImpl::pageQuery(const std::shared_ptr<_IYnDialog>& dialog,
                                           const CYnDbMessageMark& before, int limit, int gapBelow) const
{
    // The values in the order of their places: the dialog's, the mark's,
    // the gap's, the limit.
    std::vector<CYnDbParam> params;
    std::wstring where = dialogCondition(dialog, params);
    where += olderThan(before, params);
    where += aboveGap(dialog, gapBelow, params);
    params.push_back(std::max(0, limit) + 1);
    return CYnDbStatement(L"select * from ynMessages WHERE " + where +
                              L" order by [recieveDate] DESC, [msgId] DESC, [sid] DESC limit ?",
                          params);
}

CYnDbMessageMark CYnDbMessageImpl::markOf(const _YnImIoMessageItem& message)
{
    const auto* content = dynamic_cast<const _YnImIoMessageContent*>(&message);
    return CYnDbMessageMark{message.date, message.id, content ? content->fromId : 0};
}

bool CYnDbMessageImpl::readPage(IDbRecord* record, int limit, YnDbMessageList& out)
{
    int rows = 0;
    while (record->next()) {
        // The row past the page only tells that there are more.
        if (++rows > limit) return true;
        if (auto message = readRow(record)) out.push_back(message);
    }
    return false;
}

int CYnDbMessageImpl::findMessages(const std::shared_ptr<_IYnDialog>& dialog, bool includeUnread,
                                   int fromDate, int limit, int offset,
                                   const std::shared_ptr<YnDbMessageList>& list) const
{
    if (!list) {
        return 0;
    }
    std::wstring sql = L"select * from ynMessages";
    std::wstring separator = L" WHERE ";
    std::vector<CYnDbParam> params;
    if (!includeUnread) {
        sql += separator + L" isRead=1 ";
        separator = L" AND ";
    }
    if (dialog) {
        sql += separator + dialogCondition(dialog, params);
        separator = L" AND ";
    }
    if (fromDate != -1) {
        sql += separator + L"recieveDate>=?";
        params.push_back(fromDate);
    }
    sql += L" order by [msgId] DESC ";
    if (limit != -1 && offset != -1) {
        sql += L" limit ? offset ? ";
        params.push_back(limit);
        params.push_back(offset);
    }
    const CYnDbStatement statement(sql, params);
    query(statement, false, [&](IDbRecord* record) {
        while (record->next()) {
            if (auto message = readRow(record)) {
                list->push_back(message);
            }
        }
    });
    return static_cast<int>(list->size());
}

int CYnDbMessageImpl::getCount(const std::shared_ptr<_IYnDialog>& dialog, int beforeDate) const
{
    CYnDbMessageMark before;
    before.date = beforeDate > 0 ? beforeDate : 0;
    return getCount(dialog, before);
}

int CYnDbMessageImpl::getCount(const std::shared_ptr<_IYnDialog>& dialog,
                               const CYnDbMessageMark& before) const
{
    if (!dialog) {
        return -1;
    }
    std::vector<CYnDbParam> params;
    std::wstring sql = L"select count(*) as x from ynMessages where " + dialogCondition(dialog, params);
    sql += olderThan(before, params);
    const CYnDbStatement statement(sql, params);
    int count = -1;
    query(statement, false, [&](IDbRecord* record) {
        if (record->next()) {
            count = ynDbInt(record, L"x");
        }
    });
    return count;
}

bool CYnDbMessageImpl::addMessage(const std::shared_ptr<_YnImIoMessageItem>& message) const
{
    const auto* content = dynamic_cast<const _YnImIoMessageContent*>(message.get());
    if (!content || !isStoredKind(content->contentType)) {
        return true;
    }
    // The payload is converted straight from the message, without a copy.
    const std::wstring* payload = nullptr;
    const std::wstring* url = nullptr;  // pictures only; NULL for texts
    if (content->contentType == 1) {
        auto* text = dynamic_cast<const _YnImIoMessageText*>(content);
        if (!text) return true;
        payload = &text->text;
    } else {
        auto* image = dynamic_cast<const _YnImIoMessageImage*>(content);
        if (!image) return true;
        // The file (empty until it is in) and the address, each in its own
        // column.
        payload = &image->localPath;
        url = &image->url;
    }
    // Never destroyed: statements may still be built while the process ends.
    // A stored message is never replaced: the same message again (a page
    // fetched twice) changes nothing, and another message under an id that
    // is stored already (the service gave it again, to another message of
    // the same sender and receiver) is kept beside it, under a local id
    // below every other (ids of the service are positive), once.
    static const YnDbSqlText& kInsert = *new YnDbSqlText(ynDbLastingSqlText(
        L"INSERT OR IGNORE INTO ynMessages(msgId,type,msgType,sid,rid,recieveDate,isRead,payload,url)"
        L"VALUES(?,?,?,?,?,?,?,?,?);"));
    static const YnDbSqlText& kKeepBoth = *new YnDbSqlText(ynDbLastingSqlText(
        L"INSERT INTO ynMessages(msgId,type,msgType,sid,rid,recieveDate,isRead,payload,url) "
        L"SELECT MIN(0,(SELECT IFNULL(MIN(msgId),0) FROM ynMessages))-1,?2,?3,?4,?5,?6,?7,?8,?9 "
        L"WHERE EXISTS(SELECT 1 FROM ynMessages WHERE msgId=?1 AND type=?2 AND sid=?4 AND rid=?5 AND "
        L"NOT (msgType=?3 AND recieveDate=?6 AND (msgType<>1 OR payload IS ?8))) "
        L"AND NOT EXISTS(SELECT 1 FROM ynMessages WHERE msgId<0 AND type=?2 AND sid=?4 AND rid=?5 AND "
        L"msgType=?3 AND recieveDate=?6 AND (msgType<>1 OR payload IS ?8));"));
    // The second runs, with the same values, only when the first stored
    // nothing: a new message costs one statement.
    const int id = content->id, session = content->session, from = content->fromId, to = content->toId;
    CYnDbWriteBackMgr::instance().putFallback(
        database(),
        CYnDbStatement::make(kInsert, content->id, content->session, content->contentType, content->fromId,
                             content->toId, content->date, content->isRead, *payload,
                             url ? url->c_str() : nullptr),
        kKeepBoth, [id, session, from, to](int result) {
            if (result > 0)
                YNLOG_WARN("db\\YnDbMessage") << L"消息 id " << id << L" 已存有另一条消息 (type " << session
                                              << L", " << from << L" -> " << to << L"), 两条都保留";
        });
    return true;
}

bool CYnDbMessageImpl::setPicturePath(const std::shared_ptr<_YnImIoMessageImage>& picture) const
{
    if (!picture || picture->contentType != 5 || picture->localPath.empty()) return true;
    put(CYnDbStatement(
        // A row of an older version keeps its address beside the file.
        L"UPDATE ynMessages SET url=IFNULL(url,payload), payload=? WHERE msgId=? AND type=? AND sid=? AND "
        L"rid=? AND "
        L"msgType=5 AND recieveDate=?;",
        {picture->localPath, picture->id, picture->session, picture->fromId, picture->toId, picture->date}));
    return true;
}

bool CYnDbMessageImpl::setRead(int msgId) const
{
    put(CYnDbStatement(L"UPDATE ynMessages SET [isRead]=1 WHERE [msgId]=?;", {msgId}));
    return true;
}

bool CYnDbMessageImpl::setRead(const YnDbMessageList& messages) const
{
    for (const auto& message : messages) {
        if (message) setRead(message->id);
    }
    return true;
}

bool CYnDbMessageImpl::removeMessage(int msgId) const
{
    put(CYnDbStatement(L"DELETE FROM ynMessages WHERE [msgId]=?", {msgId}));
    return true;
}

bool CYnDbMessageImpl::removeMessage(const YnDbMessageList& messages) const
{
    for (const auto& message : messages) {
        if (message) removeMessage(message->id);
    }
    return true;
}

bool CYnDbMessageImpl::clear() const
{
    put(CYnDbStatement(L"DELETE FROM ynMessages"));
    return true;
}

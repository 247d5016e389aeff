// The receiving side of the channel (unread counts, the paged fetching of a
// conversation's messages, the two friend-request lists and the reader of a
// message object) and the sending of texts.
#include <YnLog.h>
#include <mycpp/myString.h>

#include "YnDbLastMessage.h"
#include "YnImIoImpl.h"
#include "YnImIoRequests.h"
#include "YnUserRole.h"

namespace {

const char* const kLogFile = "im\\YnImIoImpl";

// A reply never makes the channel read more elements than this.
constexpr std::size_t kMaxElements = 1000;

bool isKind(const sio::message::ptr& data, sio::message::flag kind)
{
    return data && data->get_flag() == kind;
}

bool ackMissing(const sio::message::list& ack)
{
    // An empty list is also what emitOn, failHeld and failPendingSends hand over when no answer
    // will come, so a request that failed here and an empty reply take the same path.
    return ack.empty() || !ack[0] || ack[0]->get_flag() == sio::message::flag_null;
}

char firstUpper(const std::string& text)
{
    // The service's type words are judged by their first letter: "text" and "T" both give 'T'.
    // Empty text gives 0, which matches no kind.
    if (text.empty()) return 0;
    const char c = text[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

sio::message::ptr intMessage(int value)
{
    return sio::int_message::create(value);
}

// What tells two messages of one id apart: the service gives an id again
// after it restarts, to a message of another sender, time or content.
std::size_t printOf(const _YnImIoMessageItem& item)
{
    std::size_t print = std::hash<int>()(item.contentType);
    // Each step depends on the print so far, so equal values in different fields do not simply
    // cancel out as they would with a plain xor.
    auto mix = [&print](std::size_t value) { print ^= value + 0x9e3779b97f4a7c15ULL + (print << 6) + (print >> 2); };
    mix(std::hash<int>()(item.date));
    if (const auto* content = dynamic_cast<const _YnImIoMessageContent*>(&item)) {
        mix(std::hash<int>()(content->fromId));
        mix(std::hash<int>()(content->toId));
        mix(std::hash<int>()(content->session));
    }
    if (const auto* text = dynamic_cast<const _YnImIoMessageText*>(&item)) mix(std::hash<std::wstring>()(text->text));
    // A picture notice has no url read (see parseMessage), so beyond the common fields its
    // timestamp is what tells two notices apart.
    if (const auto* image = dynamic_cast<const _YnImIoMessageImage*>(&item)) {
        mix(std::hash<std::wstring>()(image->url));
        mix(std::hash<unsigned>()(image->timestamp));
    }
    return print;
}

}  // namespace

std::atomic<std::size_t> CYnImIoImpl::s_handedOnKept{CYnImIoImpl::kHandedOnKept};

// Returns false only when there is no socket, and then `ack` is not called: the caller must report
// the failure itself. True means the request was sent, was held for the next sign-in, or had its
// `ack` called at once with an empty list.
bool CYnImIoImpl::emitOn(const std::string& name, const sio::message::list& args,
                         const sio::socket::ack_function& ack, unsigned long long sendSeq)
{
    sio::socket::ptr s = socket();
    if (!s) {
        YNLOG_ERROR(kLogFile) << "emit " << name << " : no socket";
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        // Requests wait only when an earlier sign-in was lost. Before the first one they go
        // straight out, or nothing could be sent to bring it about.
        if (m_everSignedIn && !m_signedIn.load()) {
            if (m_held.size() < kMaxHeld) {
                m_held.push_back(Held{name, args, ack, sendSeq});
                return true;
            }
            YNLOG_ERROR(kLogFile) << "emit " << name << " : too many requests wait for the sign-in";
            // Answered below, outside the lock, as a request without reply.
        } else {
            // Sent under the lock, so that it cannot slip in between the held requests that
            // flushHeld is sending.
            s->emit(name, args, ack);
            return true;
        }
    }
    // Outside the lock because an acknowledgement may send another request, which would lock the
    // same non-recursive mutex again.
    if (ack) ack(sio::message::list());
    return true;
}

void CYnImIoImpl::flushHeld()
{
    sio::socket::ptr s = socket();
    std::lock_guard<std::mutex> guard(m_holdLock);
    std::vector<Held> held;
    // The list is emptied first, so the loop below can put requests back into it without walking
    // over them again. With no socket they all return in their old order and wait for the next
    // flush.
    held.swap(m_held);
    if (!held.empty())
        YNLOG_NOTICE(kLogFile) << "signed in again: " << static_cast<unsigned>(held.size())
                               << " requests that waited go out";
    // Under the lock, so a request made meanwhile goes after them.
    for (Held& h : held) {
        if (s)
            s->emit(h.name, h.args, h.ack);
        else
            m_held.push_back(std::move(h));
    }
}

void CYnImIoImpl::failHeld()
{
    std::vector<Held> held;
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        // Taken out under the lock and answered after it: an acknowledgement may come back into
        // emitOn. The empty list reads as a failure, so a held send is reported as failed through
        // onSendAck.
        held.swap(m_held);
    }
    for (const Held& h : held) {
        if (h.ack) h.ack(sio::message::list());
    }
}

// ---------------------------------------------------------------------------
// Unread counts

void CYnImIoImpl::getUnread(bool troopsReady)
{
    const int half = troopsReady ? eGateTroops : eGateFriends;
    // fetch_or returns the bits from before, so of two threads arriving together just one sees the
    // gate become open. With neither half set, the friends' call finds 0 and returns; the troops'
    // call then completes the gate and asks; a later call finds it open already and returns.
    const int before = m_unreadGate.fetch_or(half);
    // Asked once per sign-in: by the call that opens the gate, not by later
    // friend lists or troop replies reaching it again.
    if (before == eGateOpen || (before | half) != eGateOpen) return;
    emitUnread();
}

void CYnImIoImpl::emitUnread()
{
    // Does not look at the gate: getUnread and fetchMissed decide when to ask.
    YNLOG_NOTICE(kLogFile) << "getUnread []";
    const std::weak_ptr<Life> life = m_life;
    emitOn("getUnread", sio::message::list(),
           guarded(life, [](CYnImIoImpl* self, const sio::message::list& ack) { self->getUnreadAck(ack); }));
}

void CYnImIoImpl::fetchMissed()
{
    const int gate = m_unreadGate.load();
    // An open gate would make getUnread return without asking, so the counts are asked for
    // directly.
    if (gate == eGateOpen) {
        emitUnread();
        return;
    }
    // The troop list's reply may have gone with the connection: asked again,
    // its answer (whatever it is) opens the troop half. The friend lists are
    // not waited for any more; messages never wait on them.
    if ((gate & eGateTroops) != eGateTroops) getGroup(true);
    // Opens the friends' half. If the troops' half is open already this asks at once; otherwise
    // the counts follow when the troop list is answered.
    getUnread(false);
}

void CYnImIoImpl::getUnreadAck(const sio::message::list& ack)
{
    // An empty list is a failed request and is logged; a null reply merely brings no counts.
    if (ack.empty()) {
        YNLOG_ERROR(kLogFile) << "getUnread : error.";
        return;
    }
    if (ackMissing(ack)) return;
    auto record = std::make_shared<_YnImIoUnreadMessage>();
    const sio::message::ptr& data = ynSioMember(ack[0], "data");
    auto read = [&](const char* key, std::vector<std::pair<int, int>>& out) {
        const sio::message::ptr& counts = ynSioMember(data, key);
        if (!isKind(counts, sio::message::flag_object)) return;
        // Each entry maps an id, written as text, to its count: {"42": 3} under "P" becomes the
        // pair (42, 3) in privateUnread.
        for (const auto& entry : counts->get_map()) {
            if (out.size() >= kMaxElements) break;
            // A key that is no user or troop id in range is skipped.
            const int id = mycpp::myString::toInt(entry.first, 0);
            if (id == 0) continue;
            out.emplace_back(id, sioMessageToInt(entry.second, 0));
        }
    };
    read("P", record->privateUnread);
    read("G", record->troopUnread);
    // Sent even when both lists are empty, so the receiver also learns that nothing is unread.
    notify(record);
}

// ---------------------------------------------------------------------------
// Messages of a conversation

void CYnImIoImpl::getMessages(bool isTroop, int id, int currentMessageId)
{
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["destId"] = intMessage(id);
    map["size"] = intMessage(kPageSize);
    // The position to go on from; 0 asks for the messages not yet delivered.
    map["currentMessageId"] = intMessage(currentMessageId);
    map["type"] = sio::string_message::create(isTroop ? "G" : "P");
    // This client confirms what it has stored ("confirmMessages"): until
    // then the service keeps the messages for a later fetch.
    map["confirm"] = sio::bool_message::create(true);
    const std::weak_ptr<Life> life = m_life;
    emitOn("getMessages", request,
           guarded(life, [isTroop, id](CYnImIoImpl* self, const sio::message::list& ack) {
               // The page size asked for goes along, since the answer is judged full or not by it.
               self->getMessagesAck(isTroop, id, kPageSize, ack);
           }));
}

void CYnImIoImpl::getMessagesAck(bool isTroop, int id, int size, const sio::message::list& ack)
{
    if (ackMissing(ack)) {
        YNLOG_ERROR(kLogFile) << "getMessage : error.";
        return;
    }
    if (ynSioInt(ack[0], "status") != 0) {
        YNLOG_ERROR(kLogFile) << "getMessage : " << ynSioWide(ack[0], "messages");
        return;
    }
    const sio::message::ptr& data = ynSioMember(ack[0], "data");
    // An empty page ends the paging and leaves the fetch point and the receipt untouched.
    if (!isKind(data, sio::message::flag_array) || data->get_vector().empty()) return;
    const auto& elements = data->get_vector();

    auto record = std::make_shared<_YnImIoMessages>();
    record->isTroop = isTroop;
    record->conversationId = id;
    const int type = isTroop ? eImConversationTroop : eImConversationPrivate;
    // If the server sends 1200 elements, 1000 are read and lastId is that of the 1000th, so the
    // next fetch starts there and the other 200 are not lost.
    const std::size_t count = std::min(elements.size(), kMaxElements);
    // The page goes on from the last element the server sent, readable or
    // not: a full page of which some elements give no item still has more
    // behind it.
    const int lastId = ynSioInt(elements[count - 1], "id");
    bool advanced = false;
    int confirm = -1;
    {
        // Guards both the receipts and the fetch points. Sending and notifying wait until it is
        // released.
        mycpp::myAutoLock guard(m_lastMessageLock);
        Receipt& receipt = m_receipts[{id, type}];
        // A page whose messages were all handed on already by a crossing
        // page asks for nothing more: that page goes on from there itself.
        advanced = lastId > receipt.newest;
        for (std::size_t i = 0; i < count; ++i) {
            std::shared_ptr<_YnImIoMessageItem> item;
            parseMessage(elements[i], item);
            if (!item) continue;
            const std::size_t print = printOf(*item);
            auto seen = receipt.handedOn.find(item->id);
            // The same id with the same print is a message that a crossing page handed on already.
            // The same id with another print goes on as a new message.
            if (seen != receipt.handedOn.end() && seen->second == print) continue;
            if (seen != receipt.handedOn.end() || item->id <= receipt.newest)
                YNLOG_NOTICE(kLogFile) << "getMessage : message id " << item->id
                                       << " again, with another message: a new one";
            receipt.handedOn[item->id] = print;
            // Bounds the memory a long session takes: every entry beyond the limit pushes one out.
            if (receipt.handedOn.size() > s_handedOnKept.load())
                receipt.handedOn.erase(receipt.handedOn.begin());
            receipt.newest = std::max(receipt.newest, item->id);
            // Pending until stored() reports the id. While it is, storedUpTo keeps the
            // confirmation below it.
            receipt.pending.insert(item->id);
            record->items.push_back(item);
            // Any new message counts as progress, even one with an id below `newest`, so the
            // paging also goes on when the service has begun its ids again.
            advanced = true;
        }
        receipt.lastPage = lastId;
        m_lastMessageIds[{id, type}] = lastId;
        // Nothing of this page to store: what came before may be confirmed.
        if (record->items.empty()) {
            const int upTo = storedUpTo(receipt);
            // Compared with != and not >, so a lower point is confirmed too when the service has
            // started its ids afresh. Points of 0 or less are never sent.
            if (upTo > 0 && upTo != receipt.confirmed) confirm = receipt.confirmed = upTo;
        }
    }
    // A full page suggests more behind it. Without the test for progress, a server repeating the
    // same full page would be asked for it endlessly.
    if (static_cast<int>(elements.size()) >= size && advanced) getMessages(isTroop, id, lastId);
    if (confirm > 0) confirmMessages(isTroop, id, confirm);
    // Last and outside the lock, so the receiver may call stored() from here. Only items not
    // handed on before are in the record.
    if (!record->items.empty()) notify(record);
}

int CYnImIoImpl::storedUpTo(const Receipt& receipt)
{
    // The highest id below which nothing waits to be stored. With lastPage 20 and 15 and 18
    // pending it is 14; once 15 is stored it is 17, and once 18 is stored too it is 20.
    int upTo = receipt.lastPage;
    if (!receipt.pending.empty()) upTo = std::min(upTo, *receipt.pending.begin() - 1);
    return upTo;
}

void CYnImIoImpl::stored(bool isTroop, int conversationId, const std::vector<int>& messageIds)
{
    const int type = isTroop ? eImConversationTroop : eImConversationPrivate;
    int confirm = -1;
    {
        mycpp::myAutoLock guard(m_lastMessageLock);
        auto it = m_receipts.find({conversationId, type});
        // A conversation without a receipt had nothing handed on by getMessagesAck, so there is
        // nothing to confirm.
        if (it == m_receipts.end()) return;
        Receipt& receipt = it->second;
        for (int messageId : messageIds) {
            auto pending = receipt.pending.find(messageId);
            // Erased by iterator, so one stored message removes one entry, should its id be
            // pending twice. Ids that are not pending are ignored.
            if (pending != receipt.pending.end()) receipt.pending.erase(pending);
        }
        const int upTo = storedUpTo(receipt);
        // Storing a later message while an earlier one still waits does not move the point, so
        // nothing is sent.
        if (upTo > 0 && upTo != receipt.confirmed) confirm = receipt.confirmed = upTo;
    }
    if (confirm > 0) confirmMessages(isTroop, conversationId, confirm);
}

int CYnImIoImpl::confirmedMessageId(int id, int type)
{
    mycpp::myAutoLock guard(m_lastMessageLock);
    auto it = m_receipts.find({id, type});
    // 0 stands for "nothing confirmed yet", which is no valid point, as only points above 0 are
    // ever confirmed.
    return it == m_receipts.end() ? 0 : it->second.confirmed;
}

void CYnImIoImpl::confirmMessages(bool isTroop, int id, int messageId)
{
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["destId"] = intMessage(id);
    map["type"] = sio::string_message::create(isTroop ? "G" : "P");
    map["messageId"] = intMessage(messageId);
    // The callers note the point in the receipt before calling, so one point is not sent again and
    // again. The answer only serves the log and touches no member, hence no life guard.
    emitOn("confirmMessages", request, [](const sio::message::list& ack) {
        if (!ackMissing(ack) && ynSioInt(ack[0], "status") != 0)
            YNLOG_ERROR(kLogFile) << "confirmMessages : " << ynSioWide(ack[0], "messages");
    });
}

void CYnImIoImpl::queryMessages(bool isTroop, int id)
{
    const int type = isTroop ? eImConversationTroop : eImConversationPrivate;
    mycpp::myAutoLock guard(m_lastMessageLock);
    // The starting point is looked for in memory first, then in the database, and is 0 when
    // neither has one. Inserting 0 here finds an existing point and makes room for a new one in
    // one step.
    auto inserted = m_lastMessageIds.emplace(std::make_pair(id, type), 0);
    if (!inserted.second) {
        getMessages(isTroop, id, inserted.first->second);
        return;
    }
    bool found = false;
    int stored = 0;
    // `found` and `stored` are locals read right after the call, so this relies on getMsgId
    // running its callback before it returns.
    CYnDbLastMessage().getMsgId(id, type, [&](int msgId) {
        found = true;
        stored = msgId;
    });
    if (!found) {
        // Nothing fetched before on this computer: from the undelivered ones.
        getMessages(isTroop, id, 0);
        return;
    }
    if (stored < 0) return;
    m_lastMessageIds[{id, type}] = stored;
    getMessages(isTroop, id, stored);
}

void CYnImIoImpl::queryNewer(bool isTroop, int id)
{
    const int type = isTroop ? eImConversationTroop : eImConversationPrivate;
    int newest = 0;
    {
        mycpp::myAutoLock guard(m_lastMessageLock);
        auto it = m_receipts.find({id, type});
        if (it != m_receipts.end()) newest = it->second.newest;
    }
    // Goes on from the highest id handed on in this session, which can differ from the end of the
    // last page. Without any, queryMessages picks the starting point.
    if (newest > 0)
        getMessages(isTroop, id, newest);
    else
        queryMessages(isTroop, id);
}

int CYnImIoImpl::lastMessageId(int id, int type)
{
    mycpp::myAutoLock guard(m_lastMessageLock);
    auto it = m_lastMessageIds.find({id, type});
    // -1 means the conversation has no fetch point yet, as distinct from 0, which is a point at
    // the very beginning.
    return it == m_lastMessageIds.end() ? -1 : it->second;
}

void CYnImIoImpl::getHistory(bool isTroop, int id, int before, int size, const HistoryCallback& done)
{
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["destId"] = intMessage(id);
    map["type"] = sio::string_message::create(isTroop ? "G" : "P");
    map["before"] = intMessage(before);
    map["size"] = intMessage(size);
    // Answered once: by the acknowledgement, by the time-out when none comes
    // (a late one is dropped), or at once when nothing could be sent.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto answer = [done, answered](const HistoryPage& page) {
        // exchange lets only the first of acknowledgement and time-out through, even when both
        // come at the same moment on two threads.
        if (answered->exchange(true) || !done) return;
        done(page);
    };
    const int waitMs = CYnImIoRequests::listTimeoutMs();
    const std::string what = std::string(isTroop ? "G" : "P") + std::to_string(id);
    // Neither this nor the timer's callback uses the channel object, so the caller gets its answer
    // even if the channel has gone meanwhile.
    const bool sent = emitOn("getHistory", request, [answer](const sio::message::list& ack) {
        answer(readHistoryAck(ack));
    });
    // emitOn does not call the acknowledgement in this case, so the caller would otherwise hear
    // nothing.
    if (!sent) {
        answer(HistoryPage());
        return;
    }
    // The time starts now even if emitOn held the request for a sign-in, so a long wait for that
    // ends as a failed page too.
    mycpp::ynTimer::setTimer(
        waitMs,
        [answered, answer, waitMs, what] {
            if (answered->load()) return;
            YNLOG_ERROR(kLogFile) << "getHistory " << what << " : no answer after " << waitMs << " ms";
            answer(HistoryPage());
        },
        false);
}

CYnImIoImpl::HistoryPage CYnImIoImpl::readHistoryAck(const sio::message::list& ack)
{
    // Returned as it stands on every failure: `ok` is set only once a real list has been found, so
    // a caller can tell a failed fetch from the end of the history.
    HistoryPage page;
    if (ackMissing(ack)) {
        YNLOG_ERROR(kLogFile) << "getHistory : empty answer";
        return page;
    }
    const sio::message::ptr& status = ynSioMember(ack[0], "status");
    // The status must be present and not merely free of an error, since a page taken as good and
    // empty would wrongly end the history.
    if (!isKind(ack[0], sio::message::flag_object) || !status) {
        YNLOG_ERROR(kLogFile) << "getHistory : malformed answer (no status)";
        return page;
    }
    if (ynSioInt(ack[0], "status") != 0) {
        YNLOG_ERROR(kLogFile) << "getHistory : " << ynSioWide(ack[0], "messages");
        return page;
    }
    // Only a list is a page, an empty one the end of the history; anything
    // else is no answer.
    const sio::message::ptr& data = ynSioMember(ack[0], "data");
    if (!isKind(data, sio::message::flag_array)) {
        YNLOG_ERROR(kLogFile) << "getHistory : malformed answer (no message list)";
        return page;
    }
    page.ok = true;
    const auto& elements = data->get_vector();
    const std::size_t count = std::min(elements.size(), kMaxElements);
    // Counts the elements read and not the items made of them, so a page with unreadable elements
    // still shows how full it was. lastId likewise comes from the last element, readable or not.
    page.elements = static_cast<int>(count);
    if (count > 0) page.lastId = ynSioInt(elements[count - 1], "id");
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<_YnImIoMessageItem> item;
        parseMessage(elements[i], item);
        if (item) page.items.push_back(item);
    }
    return page;
}

void CYnImIoImpl::parseMessage(const sio::message::ptr& object, std::shared_ptr<_YnImIoMessageItem>& out)
{
    out.reset();
    if (!isKind(object, sio::message::flag_object)) return;
    const char kind = firstUpper(sioMessageToString(ynSioMember(object, "type"), std::string()));
    const sio::message::ptr& content = ynSioMember(object, "content");

    // `item` and one of the other two point to the same object: the common fields are filled
    // through the first, the content through the other.
    std::shared_ptr<_YnImIoMessageContent> item;
    std::shared_ptr<_YnImIoMessageText> text;
    std::shared_ptr<_YnImIoMessageImage> image;
    if (kind == 'T') {
        text = std::make_shared<_YnImIoMessageText>();
        text->contentType = eImContentText;
        item = text;
    } else if (kind == 'I') {
        image = std::make_shared<_YnImIoMessageImage>();
        image->contentType = eImContentPicture;
        item = image;
    } else if (kind == 'C' &&
               firstUpper(sioMessageToString(ynSioMember(content, "type"), std::string())) == 'P') {
        image = std::make_shared<_YnImIoMessageImage>();
        image->contentType = eImContentPictureNotice;
        image->uploading = true;
        item = image;
    } else {
        return;
    }

    item->id = ynSioInt(object, "id");
    item->date = ynSioInt(object, "date");
    const sio::message::ptr& session = ynSioMember(object, "session");
    item->fromId = ynSioInt(session, "sid");
    item->toId = ynSioInt(session, "rid");
    // An unknown session type is kept as eImSessionOther and does not drop the message.
    const char sessionKind = firstUpper(sioMessageToString(ynSioMember(session, "type"), std::string()));
    item->session = sessionKind == 'P'   ? eImSessionPrivate
                    : sessionKind == 'G' ? eImSessionTroop
                                         : eImSessionOther;

    if (text) {
        text->text = ynSioWide(content, "text");
    } else if (image) {
        image->timestamp = static_cast<unsigned>(ynSioInt(content, "timestamp"));
        if (!image->uploading) image->url = ynSioWide(content, "url");
    }
    // Set last, so the caller sees either a complete item or none.
    out = item;
}

// ---------------------------------------------------------------------------
// Friend requests

void CYnImIoImpl::getApplyAddFriend()
{
    emitPendency(true);
}

void CYnImIoImpl::getResponseAddFriend()
{
    emitPendency(false);
}

void CYnImIoImpl::emitPendency(bool apply)
{
    auto request = sio::object_message::create();
    request->get_map()["size"] = intMessage(kPageSize);
    request->get_map()["type"] = sio::string_message::create(apply ? "apply" : "response");
    const std::weak_ptr<Life> life = m_life;
    emitOn("getPendency", request, guarded(life, [apply](CYnImIoImpl* self, const sio::message::list& ack) {
               // Passes on the size asked for, by which the answer tells a full page.
               self->getPendencyAck(apply, kPageSize, ack);
           }));
}

void CYnImIoImpl::getPendencyAck(bool apply, int size, const sio::message::list& ack)
{
    const char* const prefix = apply ? "getApplyAddFriend" : "getResponseAddFriend";
    if (ackMissing(ack)) {
        YNLOG_ERROR(kLogFile) << prefix << " : error.";
        return;
    }
    if (ynSioInt(ack[0], "status") != 0) {
        YNLOG_ERROR(kLogFile) << prefix << " : " << ynSioWide(ack[0], "messages");
        return;
    }
    const sio::message::ptr& data = ynSioMember(ack[0], "data");
    if (!isKind(data, sio::message::flag_array) || data->get_vector().empty()) return;
    const auto& elements = data->get_vector();

    // The request carries no position: the server answers with the newest
    // requests each time. Only requests not handed on before are new, and a
    // full page without one ends the paging.
    auto record = std::make_shared<_YnImIoMessages>();
    const std::size_t count = std::min(elements.size(), kMaxElements);
    for (std::size_t i = 0; i < count; ++i) {
        const sio::message::ptr& element = elements[i];
        // A request names its user; an answer also one of the three actions
        // (any other word accepted nothing). Checked before any contact is
        // touched.
        if (!isKind(element, sio::message::flag_object) || ynSioInt(element, "userId") <= 0) continue;
        if (!apply) {
            const std::string action = sioMessageToString(ynSioMember(element, "action"), std::string());
            if (action != "Deny" && action != "Agree" && action != "AgreeAndAdd") {
                YNLOG_ERROR(kLogFile) << prefix << " : an answer of user " << ynSioInt(element, "userId")
                                      << " names no known action, skipped";
                continue;
            }
        }
        auto item = std::make_shared<_YnImIoMessageFriend>();
        // Either reader also writes the user's contact, before the check for repeats: a request
        // seen earlier is not reported again but still refreshes the contact.
        if (apply)
            _getApplyFriend(item, element);
        else
            _getResponseFriend(item, element);
        std::lock_guard<std::mutex> guard(m_pendencyLock);
        // The same user asking again at another time has another date and so counts as new. The
        // lock is taken only now, so it is not held while a contact is written.
        if (m_pendencySeen.emplace(apply, item->id, item->date, item->action).second)
            record->items.push_back(item);
    }
    if (static_cast<int>(elements.size()) >= size) {
        if (!record->items.empty())
            emitPendency(apply);
        else
            YNLOG_NOTICE(kLogFile) << prefix << " : a full page brought no new request, paging ends";
    }
    if (!record->items.empty()) notify(record);
}

void CYnImIoImpl::_getApplyFriend(const std::shared_ptr<_YnImIoMessageFriend>& item,
                                  const sio::message::ptr& object)
{
    item->action = 1;
    item->contentType = eImContentApply;
    item->date = ynSioInt(object, "applyTime");
    item->remark = ynSioWide(object, "remark");
    // For friend requests the item's id is the user's id, not that of a message; getPendencyAck
    // has made sure it is above 0.
    item->id = ynSioInt(object, "userId");
    const int id = item->id;
    // The fields are written inside the callback, so that writeContact controls the access to the
    // contact, which other threads may use as well.
    item->user = writeContact(id, [&](_YnUserContact& contact) {
        contact.id = id;
        contact.name = ynSioWide(object, "nick");
        contact.avatarUrl = ynSioWide(object, "avatar");
        contact.inviteUserId = ynSioInt(object, "inviterId");
        contact.online = ynSioInt(object, "online") == 1 ? 1 : 0;
        contact.username = ynSioWide(object, "username");
        contact.signature = ynSioWide(object, "signature");
        contact.gender = getGenderByCode(sioMessageToString(ynSioMember(object, "gender"), std::string()));
        contact.remark = ynSioWide(object, "remarkNick");
        _getRoles(contact, object);
        _getMedals(object, contact);
    });
}

void CYnImIoImpl::_getResponseFriend(const std::shared_ptr<_YnImIoMessageFriend>& item,
                                     const sio::message::ptr& object)
{
    // An answer has the same user fields as a request, so these are read in common. Kind, date and
    // action are then replaced; date and action are part of the key that getPendencyAck checks for
    // repeats.
    _getApplyFriend(item, object);
    item->contentType = eImContentResponse;
    item->date = ynSioInt(object, "responseTime");
    const std::string action = sioMessageToString(ynSioMember(object, "action"), std::string());
    // An answer of another word accepted nothing: 0, and the page skips it.
    item->action = action == "Deny" ? 2 : action == "Agree" ? 3 : action == "AgreeAndAdd" ? 4 : 0;
}

// ---------------------------------------------------------------------------
// Sending

void CYnImIoImpl::emitTextMessage(int destId, const std::wstring& text, unsigned timestamp, bool isTroop)
{
    auto request = sio::object_message::create();
    auto& map = request->get_map();
    map["type"] = sio::string_message::create("T");
    auto session = sio::object_message::create();
    session->get_map()["id"] = intMessage(destId);
    session->get_map()["type"] = sio::string_message::create(isTroop ? "G" : "P");
    map["session"] = session;
    auto content = sio::object_message::create();
    content->get_map()["text"] = sio::string_message::create(mycpp::myString::WideToUTF8(text));
    map["content"] = content;
    // The timestamp is not part of the request: it stays in m_sends and comes back in the result's
    // record, where it lets the receiver find its message.
    emitSendMessage(request, destId, timestamp, isTroop);
}

void CYnImIoImpl::emitSendMessage(const sio::message::ptr& request, int destId, unsigned timestamp,
                                  bool isTroop)
{
    unsigned long long seq = 0;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        // Incremented before use, so with a count starting at 0 the first send is 1, and 0 stays
        // free to mark a held request that is no send.
        seq = ++m_sendSeq;
        // Noted before sending, because the answer may arrive on another thread before emitOn
        // returns and must find the entry.
        m_sends[seq] = PendingSend{destId, timestamp, isTroop};
    }
    const std::weak_ptr<Life> life = m_life;
    const bool sent = emitOn(
        "sendMessage", request,
        guarded(life, [seq](CYnImIoImpl* self, const sio::message::list& ack) { self->onSendAck(seq, ack); }),
        seq);
    // Without a socket nobody calls the acknowledgement, so the failure is reported here by the
    // same path.
    if (!sent) onSendAck(seq, sio::message::list());
}

void CYnImIoImpl::onSendAck(unsigned long long seq, const sio::message::list& ack)
{
    PendingSend send;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        auto it = m_sends.find(seq);
        // Already reported as failed when its connection went.
        if (it == m_sends.end()) return;
        send = it->second;
        // Whoever removes the entry reports the send. An answer arriving after failPendingSends
        // has done so finds no entry, so each send gets one result.
        m_sends.erase(it);
    }
    sendMessageAck(send.destId, send.timestamp, send.isTroop, ack);
}

void CYnImIoImpl::failPendingSends()
{
    // A send held for the sign-in is not lost with the connection: it goes
    // out (or fails) with the held requests.
    std::set<unsigned long long> held;
    {
        // The two locks are taken one after the other and never together, so no order between them
        // has to be kept elsewhere.
        std::lock_guard<std::mutex> guard(m_holdLock);
        for (const Held& h : m_held)
            if (h.sendSeq) held.insert(h.sendSeq);
    }
    std::map<unsigned long long, PendingSend> lost;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        for (auto it = m_sends.begin(); it != m_sends.end();) {
            // With sends 4, 5 and 6 open and 6 held, 4 and 5 are moved out as lost and 6 keeps its
            // entry for the answer still to come.
            if (held.count(it->first)) {
                ++it;
            } else {
                lost.insert(*it);
                it = m_sends.erase(it);
            }
        }
    }
    // Reported after the lock is released, since the receiver may send again at once, which needs
    // m_sendLock.
    for (const auto& entry : lost)
        sendMessageAck(entry.second.destId, entry.second.timestamp, entry.second.isTroop,
                       sio::message::list());
}

void CYnImIoImpl::sendMessageAck(int destId, unsigned timestamp, bool isTroop, const sio::message::list& ack)
{
    auto record = std::make_shared<_YnImIoSendMessage>();
    record->isTroop = isTroop;
    record->destId = destId;
    record->timestamp = timestamp;
    // Success is assumed and taken back for a missing answer or a non-zero status. In those cases
    // messageId and date are not filled in, so they should be read only with eImOk.
    record->value = eImOk;
    if (ackMissing(ack)) {
        record->value = eImSendFailed;
        YNLOG_ERROR(kLogFile) << "sendMessageAck : error.";
    } else if (ynSioInt(ack[0], "status") != 0) {
        record->value = eImSendFailed;
        YNLOG_ERROR(kLogFile) << "sendMessageAck : " << ynSioWide(ack[0], "messages");
    } else {
        const sio::message::ptr& data = ynSioMember(ack[0], "data");
        record->messageId = ynSioInt(data, "id");
        record->date = ynSioInt(data, "date");
        // The conversation's fetch point stays where the fetched messages
        // put it: the service's pages leave one's own messages out anyway,
        // and a message sent to us with an older id may still be waiting
        // (sent while our connection came back); moving past it would skip
        // it for good.
    }
    notify(record);
}

#pragma once
// ynMessages: every instant message of the signed-in user, one-to-one and
// troop alike.
#include <mycpp/singleton.h>

#include <memory>
#include <vector>

#include "YnDbPeers.h"
#include "YnDbWriteBack.h"

typedef std::vector<std::shared_ptr<_YnImIoMessageItem>> YnDbMessageList;

// Where a page of history ends: it holds the messages older than this one,
// by receive date, within a second (which may hold thousands) by id, and
// within an id by sender: a private conversation may hold one id once each
// way (the unique key is id, kind, sender and receiver), and a troop one id
// of two members. id 0: the whole second is newer. date 0: nothing is
// newer. sender 0: every message of that date and id is newer.
struct CYnDbMessageMark
{
    int date = 0;
    int id = 0;
    int sender = 0;
};

class CYnDbMessageImpl : public CYnDbWriteBack
{
public:
    enum { ePageSize = 15 };

    ~CYnDbMessageImpl() override = default;

    void create() const;
    // The latest stored message of the conversation of ownId and partnerId
    // (troop: ownId 0, partnerId the troop id); empty when none or when the
    // latest one is of a kind that is not stored.
    std::shared_ptr<_YnImIoMessageContent> getLastMessage(int ownId, int partnerId) const;
    // Appends a page of older messages of the dialog, newest first, all older
    // than beforeDate (0: the newest page): at most 15. Returns the size.
    int getMessages(const std::shared_ptr<_IYnDialog>& dialog, const std::shared_ptr<YnDbMessageList>& list,
                    int beforeDate) const;
    // The same, older than `before` (see CYnDbMessageMark), and above a gap
    // (see pageQuery).
    int getMessages(const std::shared_ptr<_IYnDialog>& dialog, const std::shared_ptr<YnDbMessageList>& list,
                    const CYnDbMessageMark& before, int gapBelow = 0) const;
    // A page of at most `limit` messages of the dialog older than `before`,
    // newest first (by date, id and sender, so that the next page, older
    // than this one's last, misses none and repeats none). pageQuery asks
    // for one more, which tells whether more are stored; readPage reads its
    // rows (on whichever thread runs the query): true when there are more.
    //
    // gapBelow > 0: the service holds messages older than its message of
    // that id which are not stored here (a bounded fetch left them). The
    // page then ends at the oldest stored message of that id or a newer one:
    // what is stored below it would come before messages still to be
    // fetched, which would then never show.
    CYnDbStatement pageQuery(const std::shared_ptr<_IYnDialog>& dialog, const CYnDbMessageMark& before,
                             int limit, int gapBelow = 0) const;
    // The mark below that message.
    static CYnDbMessageMark markOf(const _YnImIoMessageItem& message);
    static bool readPage(IDbRecord* record, int limit, YnDbMessageList& out);
    int findMessages(const std::shared_ptr<_IYnDialog>& dialog, bool includeUnread, int fromDate, int limit,
                     int offset, const std::shared_ptr<YnDbMessageList>& list) const;
    // Messages of the dialog (before beforeDate when > 0); -1 when unreadable.
    int getCount(const std::shared_ptr<_IYnDialog>& dialog, int beforeDate) const;
    // Messages of the dialog older than `before` (see CYnDbMessageMark).
    int getCount(const std::shared_ptr<_IYnDialog>& dialog, const CYnDbMessageMark& before) const;
    // A picture is stored with its address and its file (empty until it is
    // in), each in a column of its own; setPicturePath gives its row the file.
    bool addMessage(const std::shared_ptr<_YnImIoMessageItem>& message) const;
    bool setPicturePath(const std::shared_ptr<_YnImIoMessageImage>& picture) const;
    bool setRead(int msgId) const;
    bool setRead(const YnDbMessageList& messages) const;
    bool removeMessage(int msgId) const;
    bool removeMessage(const YnDbMessageList& messages) const;
    bool clear() const;
};

class CYnDbMessageMgr : public CYnDbWriteBack, public mycpp::singleton<CYnDbMessageMgr>
{
    friend class mycpp::singleton<CYnDbMessageMgr>;

public:
    ~CYnDbMessageMgr() override = default;

    const CYnDbMessageImpl& impl() const { return m_impl; }
    const CYnDbMessageImpl* operator->() const { return &m_impl; }

    void create() const { m_impl.create(); }
    std::shared_ptr<_YnImIoMessageContent> getLastMessage(int ownId, int partnerId) const
    {
        return m_impl.getLastMessage(ownId, partnerId);
    }
    int getMessages(const std::shared_ptr<_IYnDialog>& dialog, const std::shared_ptr<YnDbMessageList>& list,
                    int beforeDate) const
    {
        return m_impl.getMessages(dialog, list, beforeDate);
    }
    int getCount(const std::shared_ptr<_IYnDialog>& dialog, int beforeDate) const
    {
        return m_impl.getCount(dialog, beforeDate);
    }
    bool addMessage(const std::shared_ptr<_YnImIoMessageItem>& message) const
    {
        return m_impl.addMessage(message);
    }
    bool setPicturePath(const std::shared_ptr<_YnImIoMessageImage>& picture) const
    {
        return m_impl.setPicturePath(picture);
    }

protected:
    CYnDbMessageMgr() = default;

private:
    CYnDbMessageImpl m_impl;
};

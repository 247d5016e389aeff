#pragma once
// ynReply: the custom quick replies of the live room, and the record in which
// one travels to the quick-reply window.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YnBase.h"
#include "YnDbWriteBack.h"

struct YnLiveCustomReplyItem : public _YnBase
{
    int id = 0;
    bool readOnly = false;
    std::wstring text;
};

typedef std::shared_ptr<YnLiveCustomReplyItem> SharedYnLiveCustomReplyItemPtr;
Q_DECLARE_METATYPE(SharedYnLiveCustomReplyItemPtr)

class CYnDbReplyImpl : public CYnDbWriteBack
{
public:
    explicit CYnDbReplyImpl(bool local = true) : m_local(local) {}
    bool isGlobal() const override { return !m_local; }

    // Creation with the two read-only replies "1" and "2".
    void create() const;
    bool set(int id, bool readOnly, const std::wstring& text) const;
    bool remove(int id) const;
    // callback(all replies by id) once, also when there are none; not called
    // when the table cannot be read.
    void getAll(
        const std::function<void(const std::vector<SharedYnLiveCustomReplyItemPtr>&)>& callback) const;
    bool exists(int id) const;
    void getText(int id, const std::function<void(int, const std::wstring&)>& callback) const;

private:
    bool m_local;
};

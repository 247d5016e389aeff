#pragma once
// ynLastMessage: per conversation (id, type 1 troop / 0 one-to-one) the id of
// the last message fetched from the messaging service.
#include <functional>

#include "YnDbWriteBack.h"

class CYnDbLastMessage : public CYnDbWriteBack
{
public:
    void create() const;
    bool set(int id, int type, int msgId) const;
    bool remove(int id, int type) const;
    // callback(msgId) when a row exists; not called otherwise.
    void getMsgId(int id, int type, const std::function<void(int)>& callback) const;
};

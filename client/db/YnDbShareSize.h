#pragma once
// ynShareSize: the screen-share sizes the user added, and the record in which
// one travels to the screen-share selection.
#include <functional>
#include <memory>
#include <vector>

#include "YnBase.h"
#include "YnDbWriteBack.h"

struct YnLiveShareSizeItem : public _YnBase
{
    int id = 0;
    int width = 0;
    int height = 0;
};

typedef std::shared_ptr<YnLiveShareSizeItem> SharedYnLiveShareSizeItemPtr;

class CYnDbShareSize : public CYnDbWriteBack
{
public:
    CYnDbShareSize() = default;
    bool isGlobal() const override { return !m_local; }

    void create() const;
    bool set(int id, int width, int height) const;
    bool remove(int id) const;
    void getAll(const std::function<void(const std::vector<SharedYnLiveShareSizeItemPtr>&)>& callback) const;
    void get(int id, const std::function<void(const SharedYnLiveShareSizeItemPtr&)>& callback) const;
    bool exists(int id) const;

private:
    bool m_local = true;
};

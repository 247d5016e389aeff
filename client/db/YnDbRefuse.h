#pragma once
// ynRefuse: the users whose private messages the signed-in user refuses.
#include <mycpp/singleton.h>

#include <memory>
#include <vector>

#include "YnDbWriteBack.h"

class CYnDbRefuse : public CYnDbWriteBack, public mycpp::singleton<CYnDbRefuse>
{
    friend class mycpp::singleton<CYnDbRefuse>;

public:
    void create() const;
    void add(int userId) const;
    void remove(int userId) const;
    // Replaces list with a new vector of the refused user ids.
    void getAll(std::shared_ptr<std::vector<int>>& list) const;

protected:
    CYnDbRefuse() = default;
};

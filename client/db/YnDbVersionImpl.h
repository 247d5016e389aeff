#pragma once
// ynVersion: one layout version text per table id. The same table exists in
// both databases; every version read and write uses the per-user copy.
#include <string>

#include "YnDbWriteBack.h"

class CYnDbVersionImpl : public CYnDbWriteBack
{
public:
    explicit CYnDbVersionImpl(bool global) : m_global(global) {}
    bool isGlobal() const override { return m_global; }

    void create() const;
    // "0.0" when there is no row or the table cannot be read.
    std::wstring get(int tableId) const;
    void set(int tableId, const std::wstring& version) const;

private:
    bool m_global;
};

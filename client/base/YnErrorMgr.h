#pragma once
// User-visible error texts indexed by the error codes that result records
// carry in `value` (0 success, 1..13 the rows below).
#include <mycpp/myLock.h>
#include <mycpp/singleton.h>

#include <string>

class CYnErrorMgr : public mycpp::singleton<CYnErrorMgr>
{
public:
    static constexpr int kErrorCount = 14;

    virtual ~CYnErrorMgr() = default;

    // "" for 0 and for every code outside 0..13.
    static std::wstring getErrorText(int code);
    void clearLastError();
    int lastError();

private:
    friend class mycpp::singleton<CYnErrorMgr>;
    CYnErrorMgr() = default;

    mycpp::myLock m_lock;
    int m_lastError = 0;
};

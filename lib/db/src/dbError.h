#pragma once
#include <string>

// The last error of a pool or a connection. Successes empty it, so it
// explains the last failure only.
class dbError
{
public:
    virtual ~dbError() = default;

    const std::wstring& errorText() const { return m_error; }
    void setError(const std::wstring& text)
    {
        m_error = text;
        onError();
    }
    void clearError() { m_error.clear(); }

protected:
    // Called after an error text was set.
    virtual void onError() {}

private:
    std::wstring m_error;
};

// The texts the callers know.
#define YNDB_ERR_INVALID L"参数无效."
#define YNDB_ERR_UNKNOWN L"未知错误"

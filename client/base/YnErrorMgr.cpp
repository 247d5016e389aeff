/*
 * Turns a result code into its user-visible text by indexing a fixed table, and keeps a last-error
 * number under a lock.
 */
#include "YnErrorMgr.h"

namespace {

// A row's position is its code, so inserting one midway shifts the texts of all later codes.
const wchar_t* const kErrorTexts[CYnErrorMgr::kErrorCount] = {
    L"",
    L"内部逻辑错误。",
    L"数据为空。",
    L"数据错误。",
    L"参数错误。",
    L"您输入的账号已经登陆。",
    L"您输入的账号或密码不正确，请确认后重新输入。您的账号可能是手机号码、用户名或邮箱。",
    L"登陆超时。",
    L"调用出错。",
    L"发送花朵失败。",
    L"发送花朵等待。",
    L"发送信息失败。",
    L"后台服务异常。",
    L"数据解析异常。",
};

}  // namespace

std::wstring CYnErrorMgr::getErrorText(int code)
{
    if (code < 0 || code >= kErrorCount) return std::wstring();
    return kErrorTexts[code];
}

void CYnErrorMgr::clearLastError()
{
    mycpp::myAutoLock guard(m_lock);
    m_lastError = 0;
}

int CYnErrorMgr::lastError()
{
    mycpp::myAutoLock guard(m_lock);
    return m_lastError;
}

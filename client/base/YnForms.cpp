#include "YnForms.h"

// The product name; the tray shows it while nobody is signed in.
const wchar_t* const kYnProductTip = L"LiveClass教育客户端";

#pragma once
// What the control bar needs of the course-download popup above its
// "Download Course" button.
#include <functional>
#include <string>

class QWidget;

class IYnLiveFormContrlDownload
{
public:
    virtual ~IYnLiveFormContrlDownload() = default;
    virtual QWidget* widget() = 0;
    virtual void showWindow() = 0;
    // Loads the courseware page of the open course with the session token;
    // the popup calls `onSized` once the page has its size.
    virtual void load(const std::wstring& url, const std::wstring& token) = 0;
    virtual void setShowHandler(std::function<void(int width, int height)> onSized) = 0;
    virtual void startHideCheck() = 0;
};

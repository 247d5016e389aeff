#pragma once
// The title bar's test kit: a live handle that records the commands the bar
// sends and answers the course's address and name, and a live window built
// around it (the real window with its real title bar).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "LiveFormTestKit.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnLiveForm.h"
#include "YnLiveFormTitle.h"

namespace titlekit {

class RecordingHandle : public liveform::TestLiveHandle
{
public:
    std::vector<std::string> sent;
    std::wstring courseUrl = L"http://127.0.0.1:1/course/share/3021";
    std::wstring courseName = L"Linear algebra";

    void sendDuang(int kind, int count) override
    {
        sent.push_back("duang " + std::to_string(kind) + " " + std::to_string(count));
    }
    void sendReply(int id, const std::wstring& content) override
    {
        sent.push_back("reply " + std::to_string(id) + " " + QString::fromStdWString(content).toStdString());
    }
    std::wstring coursewareUrl;
    std::wstring getCourseUrl() override { return courseUrl; }
    std::wstring getCourseIdUrl() override { return coursewareUrl; }
    std::wstring getCurrentLive() override { return courseName; }
};

inline void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <class F>
bool pumpUntil(F done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The live window with the recording handle registered under its id.
struct Window
{
    RecordingHandle handle;
    CYnLiveForm* form = nullptr;

    Window()
    {
        auto login = std::make_shared<_YnUserLogin>();
        login->id = 10001;
        CYnCurrentUser::instance().setLogin(login, true);
        registerHandle(eIdLive, &handle);
        form = new CYnLiveForm();
    }
    ~Window()
    {
        delete form;
        unregisterHandle(eIdLive);
    }
    CYnLiveFormTitle* title() const { return static_cast<CYnLiveFormTitle*>(form->ui()->title); }
};

}  // namespace titlekit

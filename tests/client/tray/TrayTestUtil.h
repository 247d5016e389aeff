#pragma once
// Recording fakes for the tray tests: the tray and chat presenters, the
// desktop (pointer, icon place, free area), windows of the registry, modal
// boxes answered from a timer, and conversation partners with messages.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YnDbPeers.h"
#include "YnForms.h"
#include "YnHandleStubs.h"
#include "YnHandles.h"
#include "YnTrayDesktop.h"

namespace traytest {

struct FakeTrayHandle : public IYnSystemTrayHandle
{
    void doAction(int action) override { actions.push_back(action); }
    void quit() override { ++quits; }
    void showMainOrLogin() override { ++shows; }
    std::vector<int> actions;
    int quits = 0;
    int shows = 0;
};

struct FakeChatHandle : public lctest::ChatHandleStub
{
    std::vector<SharedIYnDialogPtr> opened;
    int reopened = 0;

    void openDialog(const SharedIYnDialogPtr& dialog) override { opened.push_back(dialog); }
    void reopenDialogs() override { ++reopened; }
};

struct FakeDesktop : public IYnTrayDesktop
{
    QPoint cursor{-1000, -1000};
    QRect icon;
    QRect available{0, 0, 1280, 760};
    bool tray = true;
    int asks = 0;  // questions about the pointer or the icon's place
    QPoint cursorPos() override
    {
        ++asks;
        return cursor;
    }
    QRect iconGeometry(const QSystemTrayIcon*) override
    {
        ++asks;
        return icon;
    }
    QRect availableGeometry(const QRect&) override { return available; }
    bool isTrayAvailable() override { return tray; }
    QWidget* iconWidget(const QSystemTrayIcon*) override { return docked; }
    QWidget* docked = nullptr;  // stands for the icon's window in a tray host
};

// A registered window of another id: a widget with the window operations.
class FakeWindow : public QWidget, public CYnWindowForm
{
public:
    void showForm() override { show(); }
    void hideForm() override { hide(); }
    void closeForm() override
    {
        ++closes;
        close();
    }
    bool isFormVisible() override { return isVisible(); }
    int closes = 0;
};

// Answers every modal box of type T that shows up while it lives, with
// `answer`, and counts them.
template <class T>
class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(T*)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                T* box = qobject_cast<T*>(w);
                if (!box || !box->isVisible() || m_seen.contains(box)) continue;
                m_seen.append(box);
                ++m_count;
                m_answer(box);
            }
        });
        m_timer.start();
    }
    int count() const { return m_count; }

private:
    std::function<void(T*)> m_answer;
    QTimer m_timer;
    QList<QPointer<T>> m_seen;
    int m_count = 0;
};

inline std::shared_ptr<_YnUserContact> contact(int id, const std::wstring& name,
                                               const std::wstring& text = L"hi",
                                               const std::wstring& avatar = std::wstring())
{
    auto c = std::make_shared<_YnUserContact>();
    c->id = id;
    c->username = name;
    c->online = 1;
    auto message = std::make_shared<_YnImIoMessageText>();
    message->contentType = 1;
    message->text = text;
    c->lastMessage = message;
    if (!avatar.empty()) {
        auto image = std::make_shared<_YnImg>();
        image->localPath = avatar;
        c->avatar = image;
    }
    return c;
}

inline SharedYnImUserMsgPtr chatItem(const std::shared_ptr<_YnUserContact>& partner)
{
    auto item = std::make_shared<_YnImUserMsg>();
    item->dialog = partner;
    return item;
}

// A friend notice item from `partner`: type 7 (request) or 8 (answer with
// `action`).
inline SharedYnImUserMsgPtr noticeItem(const std::shared_ptr<_YnUserContact>& partner, int type,
                                       int action = 0)
{
    auto notice = std::make_shared<_YnImIoMessageFriend>();
    notice->contentType = type;
    notice->action = action;
    notice->user = partner;
    // As the messaging manager does: the contact keeps a copy for its preview
    // without the link back to itself.
    auto kept = std::make_shared<_YnImIoMessageFriend>(*notice);
    kept->user.reset();
    partner->notifyMessage = kept;
    auto item = std::make_shared<_YnImUserMsg>();
    item->dialog = partner;
    item->requests.push_back(notice);
    return item;
}

}  // namespace traytest

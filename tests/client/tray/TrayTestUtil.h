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

struct FakeChatHandle : public IYnChatHandle
{
    std::vector<SharedIYnDialogPtr> opened;
    int reopened = 0;

    void openDialog(const SharedIYnDialogPtr& dialog) override { opened.push_back(dialog); }
    void reopenDialogs() override { ++reopened; }

    SharedYnUserContactPtr resolveUser(int, const UserCallback&, bool) override { return nullptr; }
    int countHistoryMessages(const SharedIYnDialogPtr&) override { return 0; }
    std::vector<SharedYnImGroupPtr> getFriendGroups() override { return {}; }
    void sendImageMessage(int, int, const std::wstring&, bool) override {}
    void reservedNotify(int, int, int, int, int, int) override {}
    void reservedRequest(int, int, int, int, int, int) override {}
    void sendTextMessage(int, int, const std::wstring&, bool) override {}
    void openUserDialog(int) override {}
    void closeDialog(const SharedIYnDialogPtr&) override {}
    void closeAllDialogs() override {}
    void applyAddFriend(int, const std::wstring&) override {}
    void removeFriend(int, int, bool) override {}
    void findDialog(const SharedIYnDialogPtr&) override {}
    void responseApplyAddFriend(const SharedYnUserContactPtr&, const std::wstring&) override {}
    void responseApplyAddFriendToGroup(int, const SharedYnUserContactPtr&) override {}
    void updateProfile(const std::wstring&) override {}
    void setFriendRemark(const std::wstring&, int) override {}
    void updateFriend(int, int, const std::wstring&) override {}
    int loadHistoryMessages(Messages&, const SharedIYnDialogPtr&) override { return 0; }
    void createGroup(const std::wstring&, const std::wstring&, int, int, const SharedIds&) override {}
    int addGroupMember(int, int) override { return 0; }
    int addGroupMembers(int, const SharedIds&) override { return 0; }
    int removeGroupMember(int, int) override { return 0; }
    void removeGroup(int) override {}
    void getLiveCourse() override {}
    void getLiveCourseInfo(const SharedIMTroopPtr&) override {}
    void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr&) override {}
    int updateGroup(int, const std::wstring&, const std::wstring&, int, int) override { return 0; }
    int updateGroupMember(int, int, const std::wstring&, int, int) override { return 0; }
    void uploadImage(const SharedIMTroopPtr&, const std::wstring&) override {}
    SharedIYnDialogPtr getSelfDialog() override { return nullptr; }
    void mergeTroop(const SharedIMTroopPtr&) override {}
    void setRefuse(const SharedYnUserContactPtr&) override {}
};

struct FakeDesktop : public IYnTrayDesktop
{
    QPoint cursor{-1000, -1000};
    QRect icon;
    QRect available{0, 0, 1280, 760};
    bool tray = true;
    QPoint cursorPos() override { return cursor; }
    QRect iconGeometry(const QSystemTrayIcon*) override { return icon; }
    QRect availableGeometry(const QRect&) override { return available; }
    bool isTrayAvailable() override { return tray; }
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

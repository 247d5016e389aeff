#pragma once
// The client's presence in the notification area (form id 1): the sign-in
// state by icon and tool-tip, a balloon when the connection fails, flashing
// while something waits in the new-message box, the box popped up while the
// pointer rests on the icon, and the actions of the HTML menu. The
// application core also ends the event loop here and opens the verification
// window through it.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include "YnForms.h"

class CYnMsgBoxForm;
class CYnSystemTrayMenu;
class QTimer;

class CYnSystemTray : public QObject, public IYnSystemTray
{
    Q_OBJECT
public:
    static constexpr int kFlashMs = 300;
    static constexpr int kHoverMs = 300;

    explicit CYnSystemTray(QObject* parent = nullptr);
    ~CYnSystemTray() override;

    // CYnWindowForm
    void setValue(int key, const CYnValue& value) override;
    void doAction(int action) override;
    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;

    // IYnSystemTray
    void addMessage(int kind, const SharedYnImUserMsgPtr& item) override;
    void openMessage(const SharedIYnDialogPtr& dialog) override;
    void setMessageState(int kind, int id) override;
    void setMessageBoxState(int kind, int id) override;

    // The parts, for the windows that need them and for tests.
    CYnSystemTrayMenu* trayIcon() const;
    CYnMsgBoxForm* msgBox() const;
    QTimer* flashTimer() const;
    QTimer* hoverTimer() const;
    int state() const;
    bool isFlashOn() const;
    // The icon a sign-in state shows while nothing flashes.
    QIcon iconForState(int state) const;
    const QIcon& onlineIcon() const;
    const QIcon& offlineIcon() const;
    const QIcon& noticeIcon() const;

    // One pass of the hover check. While the pointer is watched for the box
    // (isHoverWatched) and something waits in it, the hover timer runs it
    // every 300 ms; where the docked icon tells when the pointer comes onto
    // it, it runs then instead (and once, 300 ms after the watch starts or
    // something new waits, for a pointer already resting there).
    void hoverCheck();
    // Whether the pointer over the icon would bring the box up: false from
    // the box's coming up until it is hidden again.
    bool isHoverWatched() const;
    // Opens (false) or drops (true) everything that waits in the box.
    void openOrIgnoreAll(bool ignore);
    // Opens the friend notices of kind 1 or 2 that wait in the box.
    void openNotices(int kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pointer is watched again (the box went).
    void watchHover();
    // Runs the hover timer while it has something to find: the watch is on,
    // something waits, and no docked icon says when the pointer comes (or a
    // check is wanted soon).
    void followHover(bool checkSoon);
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void onItemCount(int count, const QString& image);
    void onFlashTick();
    void onItemOpen(int kind, const SharedIYnDialogPtr& dialog);
    void onItemIgnor(int kind, const SharedIYnDialogPtr& dialog);
    void exitProgram();
    void switchAccount();
    void trayHandleAction(int action);
    void trayHandleShow();
    void trayHandleQuit();
    void reopenDialogs();

    struct Private;
    Private* d;
};

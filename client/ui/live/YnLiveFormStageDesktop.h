#pragma once
// The stage's middle block: the microphone desks between two one-place
// scroll buttons, with a tip line above them counting the users on the
// microphone and those with a raised hand. The desks are the room's desk
// list (made through the live window's makers); without one, a plain list
// of names stands in, keeping each user's desk key and counting the same way.
#include <QListWidget>
#include <QWidget>

#include "IYnLiveFormStage.h"

class QLabel;
class QPushButton;

// The plain desk list: one row per user on the floor, speakers first, then
// raised hands, each row the user's name. No pictures, no hover actions.
class CYnLiveStageDeskList : public QListWidget, public IYnLiveDeskList
{
    Q_OBJECT
public:
    explicit CYnLiveStageDeskList(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void scrollDesks(bool forward) override;
    void setHostMode(bool on) override { m_hostMode = on; }
    void addOrUpdateUser(const SharedYnUserLivePtr& user) override;
    void removeUser(int userId) override;
    void clearUsers() override;
    void repaint() override;

    bool isHostMode() const { return m_hostMode; }
    // 2 speaking, 1 hand raised, 0 neither; -1 for a user not on a desk.
    int deskKey(int userId) const;

signals:
    void signalDesktopInfo(int mic, int handup);

private:
    void recount();
    QListWidgetItem* itemOf(int userId) const;

    bool m_hostMode = false;
};

class CYnLiveFormStageDesktop : public QWidget
{
    Q_OBJECT
public:
    explicit CYnLiveFormStageDesktop(QWidget* parent = nullptr);

    // Tip emptied and the desks cleared (which counts again).
    void reset();
    IYnLiveDeskList* deskView() const { return m_desks; }
    // True when the room's desk list is missing and the plain one stands in.
    bool isPlainList() const { return m_plain; }

    QLabel* labelDesktopTip() const { return m_labelDesktopTip; }
    QPushButton* buttonDesktopLeft() const { return m_buttonDesktopLeft; }
    QPushButton* buttonDesktopRight() const { return m_buttonDesktopRight; }

    // The tip for mic users on the microphone and handup raised hands.
    static QString tipText(int mic, int handup);

private slots:
    void onDesktopInfo(int mic, int handup);

private:
    QLabel* m_labelDesktopTip = nullptr;
    QPushButton* m_buttonDesktopLeft = nullptr;
    QPushButton* m_buttonDesktopRight = nullptr;
    IYnLiveDeskList* m_desks = nullptr;
    bool m_plain = false;
};

#pragma once
// The share ticket below the title bar's ticket button: an invitation
// sentence with the course name, the course's share address, and a button
// that copies both. The title bar creates it once, places and fills it; the
// popup keeps its own hover timing, hiding and copying.
#include <QObject>

#include "YnDragWidget.h"

class QLabel;
class QPushButton;
class QTimer;

class CYnLiveFormTitleTicketUi : public QObject
{
    Q_OBJECT
public:
    void setupUi(CYNWidget* popup);

    QTimer* hoverTimer = nullptr;
    QTimer* leaveTimer = nullptr;
    QLabel* labelTip = nullptr;
    QLabel* labelUrl = nullptr;
    QPushButton* buttonCopy = nullptr;
    // Made on the first copy with the popup as its parent, then reused.
    QTimer* copyTimer = nullptr;
};

class CYnLiveFormTitleTicket : public CYNWidget
{
    Q_OBJECT
public:
    explicit CYnLiveFormTitleTicket(QWidget* parent = nullptr);
    ~CYnLiveFormTitleTicket() override;

    void showAt(QPoint pos, const QString& url, const QString& courseName);
    void startHideTimer();
    void copyAddress();

    // The invitation sentence around a course name (the name stays text).
    static QString inviteText(const QString& courseName);

    CYnLiveFormTitleTicketUi* ui() const { return m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;

private:
    bool pointerInside() const;
    void stopAndHide();

    CYnLiveFormTitleTicketUi* m_ui;
};

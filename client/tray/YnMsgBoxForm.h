#pragma once
// The new-message box: the small always-on-top window the tray pops up beside
// its icon while the pointer rests on it. Only the tray holds it.
#include <QObject>

#include "YnDragWidget.h"
#include "YnMsgBoxView.h"

class QLabel;
class QPushButton;
class QTimer;

class CYnMsgBoxFormUi : public QObject
{
public:
    explicit CYnMsgBoxFormUi(CYnMsgBoxForm* form);

    QWidget* widgetMain = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* buttonIgnorAll = nullptr;
    QPushButton* buttonOpenAll = nullptr;
    QPushButton* buttonClose = nullptr;
    CYnMsgBoxView* listViewMsgs = nullptr;

private:
    void setupUi(CYnMsgBoxForm* form);
    void retranslateUi();
};

class CYnMsgBoxForm : public CYNDragWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kChromeHeight = 105;  // everything but the list
    static constexpr int kShadowMargin = 16;

    CYnMsgBoxForm();
    ~CYnMsgBoxForm() override;

    CYnMsgBoxFormUi* ui() const { return m_ui; }
    CYnMsgBoxView* view() const { return m_ui->listViewMsgs; }
    bool isHovered() const { return m_hovered; }
    QTimer* leaveTimer() const { return m_leaveTimer; }

    // Hides the box (hideEvent forgets the pointer) and tells the tray the
    // pointer has left it.
    void leaveBox();

signals:
    void signalLeave();
    void signalItemCount(int nCount, QString strImage);
    void signalItemOpen(int nType, SharedIYnDialogPtr ptr);
    void signalItemIgnor(int nType, SharedIYnDialogPtr ptr);
    void signalOpenAll();
    void signalIgnorAll();

protected:
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
    void hideEvent(QHideEvent* ev) override;

private:
    void resizeToRows();

    CYnMsgBoxFormUi* m_ui;
    bool m_hovered = false;
    QTimer* m_leaveTimer;
};

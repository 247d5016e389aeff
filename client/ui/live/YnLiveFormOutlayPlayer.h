#pragma once
// The video popped out of the live window: a detached window that can be
// maximised and go full screen and back, or a window that exists only for
// full-screen play and closes when full screen ends. Its body is a second
// in-window player sharing the source overlay's floating camera window.
#include <QObject>
#include <QPointer>
#include <QRect>

#include "YnDragWidget.h"

class QLabel;
class QPushButton;
class CYnLiveFormBuiltinPlayer;
class CYnLiveFormPlayerControlEx;
class CYnLiveFormOutlayPlayer;

class CYnLiveFormOutlayPlayerUi : public QObject
{
    Q_OBJECT
public:
    CYnLiveFormOutlayPlayerUi(CYnLiveFormOutlayPlayer* window, CYnLiveFormPlayerControlEx* source);

    QWidget* widgetMain = nullptr;
    QWidget* titleBar = nullptr;
    QLabel* labelTitle = nullptr;
    QLabel* labelNetstatus = nullptr;
    QPushButton* buttonMinisize = nullptr;
    QPushButton* buttonRestore = nullptr;
    QPushButton* buttonMaximize = nullptr;
    QPushButton* buttonClose = nullptr;
    QWidget* widgetBody = nullptr;
    CYnLiveFormBuiltinPlayer* player = nullptr;
    bool isFullScreen = false;
    QRect savedGeometry;
};

class CYnLiveFormOutlayPlayer : public CYNDragWidget
{
    Q_OBJECT
public:
    // source: the live window (its title is copied); sourcePanel: the
    // overlay that opened it; detached: a normal window (true) or one for
    // full-screen play only (false). Deletes itself when closed.
    CYnLiveFormOutlayPlayer(QWidget* source, CYnLiveFormPlayerControlEx* sourcePanel, bool detached);

    CYnLiveFormBuiltinPlayer* player() const { return m_ui->player; }
    CYnLiveFormOutlayPlayerUi* ui() const { return m_ui; }
    bool isDetached() const { return m_detached; }

    void setFullScreen(bool on);
    // Closes the window without telling its source overlay (whose room is
    // gone): the live window stays as its owner leaves it.
    void closeWithoutReturn();
    void setMaximizedButtons(int state);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void maximize();
    void restore();

    CYnLiveFormOutlayPlayerUi* m_ui = nullptr;
    const bool m_detached;
    QPointer<CYnLiveFormPlayerControlEx> m_sourcePanel;
    bool m_closing = false;
};

#pragma once
// The drawing of one fan medal (a wing in the level's colour with the
// medal's name and a tiny level digit), the medal button of the chat input
// and the hover box of the medal popup's rows.
#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>

#include "YnChatHtml.h"

struct _YnBase;
struct _YnFansMedal;
class CYnFansMedalSelectForm;

QColor fansMedalLevelColor(int level);
QString fansMedalWingPath(int level, bool wide);
QPixmap fansMedalWingPixmap(int level, bool wide);
QString fansMedalLevelPath(int level);
QPixmap fansMedalLevelPixmap(int level);
// isLongMedalName (a name wider than 30 px): the kit's, shared with the chat.

class CYnFansMedalWing : public QLabel
{
    Q_OBJECT
public:
    explicit CYnFansMedalWing(QWidget* parent = nullptr);
    void setMedal(const std::shared_ptr<_YnFansMedal>& medal);

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* levelLabel() const { return m_levelLabel; }
    // The wing picture shown (for the tests: which band and width).
    QString wingPath() const { return m_wingPath; }

signals:
    void signalClick();

protected:
    void mousePressEvent(QMouseEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    QLabel* m_nameLabel = nullptr;
    QLabel* m_levelLabel = nullptr;
    QString m_wingPath;
};

class CYnFansMedalButton : public CYnFansMedalWing
{
    Q_OBJECT
public:
    // Hooks the popup to the live window so it follows its moves; the live
    // window installs it (until then the popup stays where it opened).
    typedef std::function<void(QWidget* popup)> AttachToLiveWindow;

    CYnFansMedalButton(QWidget* parent, CYnFansMedalSelectForm* popup);
    void setMedals(const std::shared_ptr<_YnBase>& record);
    void setAttachToLiveWindow(AttachToLiveWindow attach) { m_attach = std::move(attach); }
    CYnFansMedalSelectForm* popup() const { return m_popup; }

private:
    void placePopup(int w, int h);

    CYnFansMedalSelectForm* m_popup = nullptr;
    AttachToLiveWindow m_attach;
};

class CYnHoverBox : public QLabel
{
    Q_OBJECT
public:
    explicit CYnHoverBox(QWidget* parent = nullptr);
    void setMedal(const std::shared_ptr<_YnFansMedal>& medal);
    bool isHovered() const { return m_hovered; }
    CYnFansMedalWing* badge() const { return m_badge; }

signals:
    void signalEnter();
    void signalLeave();
    void signalClick();

protected:
    void paintEvent(QPaintEvent* ev) override;
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
    void mousePressEvent(QMouseEvent* ev) override;

private:
    bool m_hovered = false;
    CYnFansMedalWing* m_badge = nullptr;
};

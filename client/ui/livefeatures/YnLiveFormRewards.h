#pragma once
// The gift bar at the right end of the live window's control bar: four
// round buttons (flower, gold microphone, fireworks, cash reward), each
// opening its gift form just above it. The forms are made on first use and
// kept; they follow the live window when it moves.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "IYnLiveFormRewards.h"
#include "YnWidgetBase.h"

class CYnLiveForm;
class CYnLiveFormFirework;
class CYnLiveFormFlower;
class CYnLiveFormGoldMic;
class CYnLiveFormReward;
class CYnLiveRewardBase;
class QLabel;

// A round button with a centred 32 x 32 icon label.
class QPushButtonCircle : public CYnPushButton
{
    Q_OBJECT
public:
    explicit QPushButtonCircle(QWidget* parent = nullptr);
    QLabel* iconLabel() const { return m_icon; }

private:
    QLabel* m_icon = nullptr;
};

class CYnLiveFormRewards : public QWidget, public IYnLiveFormRewards
{
    Q_OBJECT
public:
    CYnLiveFormRewards(QWidget* parent, CYnLiveForm* liveForm);
    ~CYnLiveFormRewards() override;

    // IYnLiveFormRewards
    QWidget* widget() override { return this; }
    void resetForms() override;
    void setRewardVisible(bool visible) override;
    void setGoldMicVisible(bool visible) override;
    void setFireworkVisible(bool small, bool big) override;
    void setFlowerVisible(bool visible) override;
    bool isRewardVisible() override;
    void onGiftSendResult(const SharedYnBasePtr& record) override;
    void initScore(int score, int goldMicRadix) override;
    void updateAvailableScore(int score) override;
    void hideFlowerForm() override;
    void onRewardPaid(int courseId, double amount) override;
    void setRewardQRCode(int kind, double amount, const QString& image, const QString& order) override;
    void setRewardTeacherName(const QString& name) override;
    void setButtonsDisabled(bool disabled) override;
    QWidget* flowerButton() override { return m_buttonFlower; }
    void moveRewardForm() override;
    void moveGoldMicForm() override;
    void moveFlowerAndFireworkForms() override;

    void showRewardForm() override;
    // Opens the form of a gift button (hover or press); while nobody is on
    // the stage a balloon says so instead.
    void openGiftForm(QPushButtonCircle* button);

    // Where the reward form gets the teacher's name and picture (the stage's
    // teacher card). By default the name is read from the window's label
    // "labelTeacherName" and there is no picture (the page's own stands in).
    void setTeacherSource(std::function<QString()> name, std::function<QString()> avatarPath);

    QPushButtonCircle* buttonFlower() const { return m_buttonFlower; }
    QPushButtonCircle* buttonGoldMic() const { return m_buttonGoldMic; }
    QPushButtonCircle* buttonFirework() const { return m_buttonFirework; }
    QPushButtonCircle* buttonReward() const { return m_buttonReward; }
    CYnLiveFormFlower* flowerForm() const { return m_flowerForm; }
    CYnLiveFormGoldMic* goldMicForm() const { return m_goldMicForm; }
    CYnLiveFormFirework* fireworkForm() const { return m_fireworkForm; }
    CYnLiveFormReward* rewardForm() const { return m_rewardForm; }
    QWidget* stageTip() const { return m_stageTip; }
    // The last balloon with a refused gift's message (null once it closed).
    QWidget* resultTip() const { return m_resultTip; }

private:
    QPushButtonCircle* addButton(QLayout* box, const char* iconName);
    CYnLiveRewardBase* formOf(QPushButtonCircle* button, bool create);
    void connectForm(QPushButtonCircle* button, CYnLiveRewardBase* form);
    QPoint buttonTop(QWidget* button) const;
    // Whether the reward form takes the service's answers to an order.
    bool rewardFormListens() const;
    // Moves the visible forms by how far the window went since `last`.
    void follow(QPoint& last, std::initializer_list<QWidget*> forms);

    QPushButtonCircle* m_buttonFlower = nullptr;
    QPushButtonCircle* m_buttonGoldMic = nullptr;
    QPushButtonCircle* m_buttonFirework = nullptr;
    QPushButtonCircle* m_buttonReward = nullptr;
    CYnLiveFormFlower* m_flowerForm = nullptr;
    CYnLiveFormGoldMic* m_goldMicForm = nullptr;
    CYnLiveFormFirework* m_fireworkForm = nullptr;
    CYnLiveFormReward* m_rewardForm = nullptr;
    CYnLiveForm* m_liveForm = nullptr;
    QPointer<QWidget> m_stageTip;
    QPointer<QWidget> m_resultTip;
    std::function<QString()> m_teacherName;
    std::function<QString()> m_teacherAvatar;
    // The window's position when each group of forms last followed it.
    QPoint m_rewardAt, m_goldMicAt, m_flowerFireworkAt;
};

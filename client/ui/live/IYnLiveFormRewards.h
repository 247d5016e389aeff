#pragma once
// What the live window asks of the gift bar (flowers, gold microphones,
// fireworks, cash rewards) in the control bar.
#include <QString>

#include "YnBase.h"

class QWidget;

class IYnLiveFormRewards
{
public:
    virtual ~IYnLiveFormRewards() = default;

    virtual void setRewardVisible(bool visible) = 0;
    virtual void setGoldMicVisible(bool visible) = 0;
    virtual void setFireworkVisible(bool small, bool big) = 0;
    virtual void setFlowerVisible(bool visible) = 0;
    virtual bool isRewardVisible() = 0;
    virtual void onGiftSendResult(const SharedYnBasePtr& record) = 0;
    virtual void initScore(int score, int goldMicRadix) = 0;
    virtual void updateAvailableScore(int score) = 0;
    virtual void hideFlowerForm() = 0;
    virtual void onRewardPaid() = 0;
    // kind 1 AliPay (a payment address), 0 WeChat (a code picture's path).
    virtual void setRewardQRCode(int kind, double amount, const QString& image) = 0;
    virtual void setRewardTeacherName(const QString& name) = 0;
    virtual void setButtonsDisabled(bool disabled) = 0;
    // The anchor of the flower balloon (may be null).
    virtual QWidget* flowerButton() = 0;
    // The floating forms follow the live window.
    virtual void moveRewardForm() = 0;
    virtual void moveGoldMicForm() = 0;
    virtual void moveFlowerAndFireworkForms() = 0;
};

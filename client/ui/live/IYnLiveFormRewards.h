#pragma once
// The gift bar at the control bar's right end (flowers, gold microphones,
// fireworks, cash rewards): the control bar places its widget and resets its
// forms, the live window drives the rest.
#include <QString>

#include "YnBase.h"

class QWidget;

class IYnLiveFormRewards
{
public:
    virtual ~IYnLiveFormRewards() = default;
    // The bar's own widget, a Qt child of the control bar.
    virtual QWidget* widget() = 0;
    // Closes the gift popups and forms it opened (a new room).
    virtual void resetForms() = 0;

    virtual void setRewardVisible(bool visible) = 0;
    virtual void setGoldMicVisible(bool visible) = 0;
    virtual void setFireworkVisible(bool small, bool big) = 0;
    virtual void setFlowerVisible(bool visible) = 0;
    virtual bool isRewardVisible() = 0;
    // The cash reward form, offered after a rating result. The gift bar
    // opens it.
    virtual void showRewardForm() = 0;
    virtual void onGiftSendResult(const SharedYnBasePtr& record) = 0;
    virtual void initScore(int score, int goldMicRadix) = 0;
    virtual void updateAvailableScore(int score) = 0;
    virtual void hideFlowerForm() = 0;
    // The service reports a reward paid in course `courseId` (the id the
    // order was sent with).
    virtual void onRewardPaid(int courseId, double amount) = 0;
    // kind 1 AliPay (a payment address), 0 WeChat (a code picture's path);
    // `order` is the serial the order was sent with.
    virtual void setRewardQRCode(int kind, double amount, const QString& image, const QString& order) = 0;
    virtual void setRewardTeacherName(const QString& name) = 0;
    virtual void setButtonsDisabled(bool disabled) = 0;
    // The anchor of the flower balloon (may be null).
    virtual QWidget* flowerButton() = 0;
    // The floating forms follow the live window.
    virtual void moveRewardForm() = 0;
    virtual void moveGoldMicForm() = 0;
    virtual void moveFlowerAndFireworkForms() = 0;
};

#pragma once
// The fireworks button's popup: a native panel with a small firework
// (100 points) and a big one (200 points). A click sends one firework; the
// overlay on the player shows it when the service announces the gift.
#include "YnLiveRewardBase.h"

class CYnLabel;
class CYnPushButton;

class CYnLiveFormFirework : public CYnLiveRewardBase
{
    Q_OBJECT
public:
    static constexpr int kSmallCost = 100;
    static constexpr int kBigCost = 200;

    explicit CYnLiveFormFirework(QWidget* parent = nullptr);

    void resetState() override;

    // The room's allowances (room information gift_type_2 / gift_type_3).
    void setFireworkAllowed(bool small, bool big);
    // Event 44: the user's score (the radix is not used here).
    void initScore(int radix, int score);
    // After a gift the panel is dismissed and asks again when it next opens.
    void updateScore(int score);

    // One firework of kind 2 (small) or 3 (big).
    void sendFirework(int kind);
    void openScorePage();

    CYnPushButton* smallButton() const { return m_small; }
    CYnPushButton* bigButton() const { return m_big; }
    CYnLabel* noScoreLink() const { return m_noScore; }
    CYnLabel* scoreLabel() const { return m_score; }
    bool smallAllowed() const { return m_smallAllowed; }
    bool bigAllowed() const { return m_bigAllowed; }

signals:
    void giftSent(int count, int kind);

private:
    bool m_smallAllowed = false;
    bool m_bigAllowed = false;
    CYnPushButton* m_small = nullptr;
    CYnPushButton* m_big = nullptr;
    CYnLabel* m_noScore = nullptr;
    CYnLabel* m_score = nullptr;
};

#pragma once
// The layer over the top of the video area that announces a treasure buried
// in another room: the banner drops in, stays ten seconds after the last
// announcement and goes. While nothing is shown the pointer passes through
// to the player below.
#include <memory>

#include "YnLiveFormUiItem.h"

class QPropertyAnimation;
class QTimer;
class CYnBarrageWidget;

class CYnBarrageContainer : public CYnLiveFormUiItem
{
    Q_OBJECT
public:
    static constexpr int kWidth = 428;
    static constexpr int kHeight = 78;
    static constexpr int kShowMs = 10000;
    static constexpr int kSlideMs = 500;

    CYnBarrageContainer(QWidget* parent, CYnLiveForm* liveForm);

    void initItem() override {}
    void setItemMode(int) override {}
    // A treasure record (YNTeasureMsg) of another room.
    void onItemEvent(const std::shared_ptr<_YnBase>& record) override;

    CYnBarrageWidget* banner() const { return m_banner; }
    QPropertyAnimation* slideAnimation() const { return m_slideAnimation; }
    QTimer* hideTimer() const { return m_hideTimer; }

private:
    void onHideTimer();

    CYnBarrageWidget* m_banner;
    QPropertyAnimation* m_slideAnimation;
    QTimer* m_hideTimer;
};

#pragma once
// The 374 x 42 picture strip in the middle of the control bar: the room's
// ads one after another, cross-fading every ten seconds; a click opens the
// ad on display in the browser.
#include <QLabel>
#include <memory>

#include "IYnLiveFormAds.h"

class CYnFadeImage;
class QTimer;
struct YnLiveAdsDataWrap;

class CYnLiveFormAds : public QLabel, public IYnLiveFormAds
{
public:
    static constexpr int kRotateMs = 10000;
    static constexpr int kFadeMs = 1000;
    static constexpr int kMaxPictureSide = 4096;

    explicit CYnLiveFormAds(QWidget* parent = nullptr);

    // IYnLiveFormAds
    QWidget* widget() override { return this; }
    void resetAds() override { clearAds(); }
    void setAds(const SharedYnBasePtr& record) override;

    void clearAds();
    void showNextAd();

    CYnFadeImage* fadeImage() const { return m_fadeImage; }
    QTimer* rotateTimer() const { return m_rotateTimer; }
    unsigned shownCount() const { return m_shownCount; }

protected:
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void paintEvent(QPaintEvent* ev) override;

private:
    CYnFadeImage* m_fadeImage;
    std::shared_ptr<YnLiveAdsDataWrap> m_ads;
    QTimer* m_rotateTimer;
    unsigned m_shownCount = 0;
};

// The address an ad click may open: http or https with a host; anything
// else (other schemes, relative or local targets) is empty.
QUrl liveAdOpenableUrl(const QString& text);

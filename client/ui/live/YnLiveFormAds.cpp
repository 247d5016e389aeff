/*
 * Shows the room's ads in turn on a fading picture strip and opens the clicked one in the browser.
 * A record given to setAds is kept and starts the timer, each tick of which moves on by one ad,
 * until clearAds drops the record and stops it. The count of ads shown so far joins the two
 * halves: the rotation takes its next index from it, and a click steps one back from it to find
 * the ad on display.
 */
#include "YnLiveFormAds.h"

#include <YnLog.h>

#include <QImageReader>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnImageWidgets.h"
#include "YnLiveApiRecords.h"
#include "YnLiveFormStageAvatarLabel.h"
#include "YnWidgetBase.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormAds";

std::wstring w(const QString& s)
{
    return s.toStdWString();
}

}  // namespace

QUrl liveAdOpenableUrl(const QString& text)
{
    // Strict parsing leaves a malformed address invalid instead of repairing it. Text without a
    // scheme, such as page/1.html, parses but is relative, so it comes back empty as well.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return QUrl();
    return url;
}

CYnLiveFormAds::CYnLiveFormAds(QWidget* parent)
    : QLabel(parent), m_fadeImage(new CYnFadeImage), m_rotateTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("liveAdsLabel"));
    setFixedSize(374, 42);
    auto* outer = new QVBoxLayoutE(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(this);
    outer->addWidget(inner);
    auto* row = new QHBoxLayoutE(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_fadeImage);
    m_fadeImage->setAlignment(Qt::AlignCenter);
    m_rotateTimer->setInterval(kRotateMs);
    connect(m_rotateTimer, &QTimer::timeout, this, [this] { showNextAd(); });
}

void CYnLiveFormAds::setAds(const SharedYnBasePtr& record)
{
    auto wrap = std::dynamic_pointer_cast<YnLiveAdsDataWrap>(record);
    if (!wrap) return;
    // The count is not reset here, so a new record continues from it: after 3 ads shown, a new
    // list of 2 begins at index 3 % 2 = 1.
    m_ads = wrap;
    showNextAd();
    // Starting a running timer begins its interval anew, so the ad just shown gets its full ten
    // seconds.
    m_rotateTimer->start();
}

void CYnLiveFormAds::clearAds()
{
    m_ads.reset();
    m_rotateTimer->stop();
    m_shownCount = 0;
}

void CYnLiveFormAds::showNextAd()
{
    if (!m_ads || m_ads->items.empty()) return;
    const auto n = static_cast<unsigned>(m_ads->items.size());
    // With 3 ads the counts 0, 1, 2, 3 give the indexes 0, 1, 2, 0.
    const auto& item = m_ads->items[m_shownCount % n];
    ++m_shownCount;
    // The picture was downloaded from the service: it is decoded only when it
    // is a regular file of reasonable size; otherwise an empty picture fades in.
    QPixmap picture;
    const QString file = item ? QString::fromStdWString(item->text) : QString();
    if (CYnLiveFormStageAvatarLabel::isLoadablePicture(file))
        picture.load(file);
    else if (!file.isEmpty())
        YNLOG_WARN(kLogFile)
            << "an ad picture that is not a regular picture file of sides up to 4096 was not shown";
    if (!picture.isNull())
        picture = picture.scaled(m_fadeImage->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_fadeImage->fadeTo(kFadeMs, picture);
}

void CYnLiveFormAds::mouseReleaseEvent(QMouseEvent* ev)
{
    QLabel::mouseReleaseEvent(ev);
    // A count of zero has to stop here: the subtraction below is unsigned and would wrap to a huge
    // number. After the third of 3 ads the count is 3, and (3 - 1) % 3 = 2 is the one on display.
    if (!m_ads || m_ads->items.empty() || m_shownCount == 0) return;
    const auto n = static_cast<unsigned>(m_ads->items.size());
    const auto& item = m_ads->items[(m_shownCount - 1) % n];
    const QString target = item ? QString::fromStdWString(item->imageUrl) : QString();
    // The page opens in the browser, without the session: only a web address.
    if (liveAdOpenableUrl(target).isEmpty()) {
        YNLOG_WARN(kLogFile) << "an ad address that is not an http(s) page was not opened";
        return;
    }
    if (auto* main = dynamic_cast<IYnMainHandle*>(getHandle(3)))
        main->openFile(6, w(target));
    else
        YNLOG_WARN(kLogFile) << "the main presenter is not available: the ad was not opened";
}

void CYnLiveFormAds::paintEvent(QPaintEvent* ev)
{
    QLabel::paintEvent(ev);
}

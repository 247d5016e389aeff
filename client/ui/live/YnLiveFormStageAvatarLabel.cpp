#include "YnLiveFormStageAvatarLabel.h"

#include <YnLog.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnHashImage.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormStageAvatarLabel";
const char kEmptyAvatarUrl[] = "qrc:/resources/images/main/list_avatar_empty.png";
const char kEmptyAvatarFile[] = ":/resources/images/main/list_avatar_empty.png";
const char kAvatarMask[] = ":/resources/images/avatar_mask.png";

}  // namespace

CYnLiveFormStageAvatarLabel::CYnLiveFormStageAvatarLabel(QWidget* parent)
    : QLabel(parent), m_frameTimer(new QTimer(this)), m_innerLabel(new QLabel(this))
{
    m_innerLabel->setObjectName(QStringLiteral("labelAvatar"));
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_innerLabel, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    setLayout(box);
    m_frameTimer->setInterval(kDefaultInterval);
    connect(m_frameTimer, &QTimer::timeout, this, &CYnLiveFormStageAvatarLabel::stepFrame);
}

const char* CYnLiveFormStageAvatarLabel::emptyAvatarUrl()
{
    return kEmptyAvatarUrl;
}

bool CYnLiveFormStageAvatarLabel::isLoadablePicture(const QString& path)
{
    if (path.isEmpty()) return false;
    // A FIFO or device under an avatar's name would block or never end.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return false;
    QImageReader reader(path);
    if (!reader.canRead()) return false;
    const QSize size = reader.size();
    return size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide;
}

void CYnLiveFormStageAvatarLabel::loadAnimationFrames(const QString& dir, int count)
{
    stopAnimation();
    m_frames.clear();
    m_frameCount = qMax(0, count);
    m_frames.reserve(m_frameCount);
    for (int i = 1; i <= m_frameCount; ++i) {
        const QString file = QStringLiteral("%1/%2.png").arg(dir).arg(i);
        // Frames come from the compiled resources; anything else is checked
        // like any other picture the label is handed.
        const bool resource = file.startsWith(QLatin1Char(':'));
        m_frames.append(resource || isLoadablePicture(file) ? CYnHashImage::pixmap(file) : QPixmap());
    }
}

void CYnLiveFormStageAvatarLabel::setFrameInterval(int ms)
{
    m_frameTimer->setInterval(ms);
}

void CYnLiveFormStageAvatarLabel::setAvatarSize(int edge)
{
    m_avatarEdge = edge;
    m_innerLabel->setFixedSize(edge, edge);
}

void CYnLiveFormStageAvatarLabel::setAvatar(const QString& path)
{
    QString source = QString::fromLatin1(kEmptyAvatarFile);
    m_avatarPath = QString::fromLatin1(kEmptyAvatarUrl);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        // The URL is handed on to the reward page as the teacher's head, so
        // a picture we would not decode ourselves is not passed on either.
        if (isLoadablePicture(path)) {
            source = path;
            m_avatarPath = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
        } else
            YNLOG_WARN(kLogFile)
                << "an avatar that is not a regular picture file of sides up to 4096 was not shown";
    }
    const QPixmap picture = CYnHashImage::pixmap(source);
    if (picture.isNull()) return;
    const QPixmap mask = CYnHashImage::pixmap(QString::fromLatin1(kAvatarMask));
    m_innerLabel->setPixmap(maskPixmap(picture, mask, QSize(m_avatarEdge, m_avatarEdge)));
}

QPixmap CYnLiveFormStageAvatarLabel::innerPixmap() const
{
    return m_innerLabel->pixmap(Qt::ReturnByValue);
}

bool CYnLiveFormStageAvatarLabel::isAnimating() const
{
    return m_frameTimer->isActive();
}

void CYnLiveFormStageAvatarLabel::startAnimation()
{
    if (m_frameTimer->isActive()) return;
    m_frameIndex = 1;
    m_frameTimer->start();
}

void CYnLiveFormStageAvatarLabel::stopAnimation()
{
    if (!m_frameTimer->isActive()) return;
    m_frameTimer->stop();
    m_frameIndex = 1;
    // Only the talking frames go: the picture stays whose it is. The end of
    // a live stops the teacher's animation, and his picture (which the
    // reward form and the rating card read back) is still his.
    setPixmap(QPixmap());
}

void CYnLiveFormStageAvatarLabel::stepFrame()
{
    if (m_frameCount <= 0 || m_frames.isEmpty()) return;
    ++m_frameIndex;
    if (m_frameIndex > m_frameCount) m_frameIndex = 1;
    setPixmap(m_frames.value(m_frameIndex - 1));
}

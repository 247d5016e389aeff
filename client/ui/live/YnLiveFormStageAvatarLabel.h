#pragma once
// A round avatar with a talking animation behind it. The outer label shows the
// current animation frame; a child label ("labelAvatar") shows the masked
// avatar on top. The stage's teacher card and every microphone desk use one;
// the gift bar reads the avatar back as a URL for the reward page.
// UI thread only.
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QVector>

class QTimer;

class CYnLiveFormStageAvatarLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kMaxPictureSide = 4096;
    static constexpr int kDefaultInterval = 100;

    explicit CYnLiveFormStageAvatarLabel(QWidget* parent = nullptr);

    // Stops the animation, then loads "<dir>/1.png" ... "<dir>/<count>.png"
    // (a picture that does not load leaves a null frame in its place).
    void loadAnimationFrames(const QString& dir, int count);
    void setFrameInterval(int ms);
    void setAvatarSize(int edge);
    // A local picture file, or empty for the empty avatar. Only a regular
    // file whose sides are at most kMaxPictureSide is decoded.
    void setAvatar(const QString& path);

    QString avatarPath() const { return m_avatarPath; }
    QPixmap innerPixmap() const;
    QLabel* innerLabel() const { return m_innerLabel; }

    void startAnimation();
    // Ends the talking frames; the avatar picture is kept.
    void stopAnimation();

    bool isAnimating() const;
    int frameIndex() const { return m_frameIndex; }
    int frameCount() const { return m_frameCount; }
    int avatarEdge() const { return m_avatarEdge; }
    QTimer* frameTimer() const { return m_frameTimer; }

    // True for a regular local file that names a picture of sides at most
    // kMaxPictureSide (read from its header, nothing decoded).
    static bool isLoadablePicture(const QString& path);

    static const char* emptyAvatarUrl();

private slots:
    void stepFrame();

private:
    int m_frameIndex = 1;
    int m_avatarEdge = 0;
    int m_frameCount = 0;
    QString m_avatarPath;
    QTimer* m_frameTimer;
    QLabel* m_innerLabel;
    QVector<QPixmap> m_frames;
};

#pragma once
// A player: paints the latest picture of the stream it is registered for,
// fitted into itself and centred. Pictures arrive already fitted to its size
// from the player manager; it only scales one itself when its size changed
// after the picture was made.
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "YnPlayerManager.h"

class CYnPlayerWidget : public QWidget, public CYnPlayerNotify
{
    Q_OBJECT
public:
    explicit CYnPlayerWidget(QWidget* parent = nullptr);
    ~CYnPlayerWidget() override;

    void setStreamId(int id);
    int streamId() const { return m_streamId; }
    void clearImage();

    void onPlayerImage(const QImage& image) override;
    void onPlayerFitted(const QImage& image) override;
    void onPlayerStamp(const ynplayer::FrameStamp& stamp) override { m_stamp = stamp; }
    QSize playerTargetSize() const override;

    // The picture now shown: the manager's own, shared, not a copy.
    const QImage& picture() const { return m_picture; }
    QPixmap pixmap() const { return QPixmap::fromImage(m_picture); }
    // The stamp of the frame now shown and the number of pictures taken.
    const ynplayer::FrameStamp& shownStamp() const { return m_shownStamp; }
    quint64 picturesShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void take(const QImage& picture);

    QImage m_picture;
    int m_streamId = 0;
    ynplayer::FrameStamp m_stamp;
    ynplayer::FrameStamp m_shownStamp;
    quint64 m_shown = 0;
};

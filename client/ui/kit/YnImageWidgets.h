#pragma once
// Small picture labels: CYnImage shows one picture scaled into the label,
// CYnFadeImage cross-fades to a new picture, CYnPolymorphicImage plays a
// list of frames (the web view form's loading animation).
#include <QLabel>
#include <QPixmap>
#include <QVector>

#include "YnLabel.h"

class QTimer;

class CYnImage : public QLabel
{
public:
    explicit CYnImage(QWidget* parent = nullptr);
    ~CYnImage() override;

    void setImage(const QString& path);
};

class CYnFadeImage : public QLabel
{
public:
    explicit CYnFadeImage(QWidget* parent = nullptr);

    void fadeTo(int durationMs, const QPixmap& next);
    void fadeTo(int durationMs);

    // State, for owners that need to know whether a fade runs.
    int step() const { return m_step; }
    int currentAlpha() const { return m_currentAlpha; }
    int previousAlpha() const { return m_previousAlpha; }
    bool isFading() const;
    QTimer* fadeInTimer() const { return m_fadeInTimer; }
    QTimer* fadeOutTimer() const { return m_fadeOutTimer; }

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    void start(int durationMs);
    void onFadeIn();
    void onFadeOut();

    int m_step = 10;
    QTimer* m_fadeInTimer;
    int m_currentAlpha = 0;
    QPixmap m_current;
    QTimer* m_fadeOutTimer;
    int m_previousAlpha = 255;
    QPixmap m_previous;
};

class CYnPolymorphicImage : public CYnLabel
{
public:
    CYnPolymorphicImage();

    int addFrame(const QPixmap& frame);
    void start();
    void stop();

    bool setFrames(const QPixmap& strip, int count);
    int frameCount() const { return m_frames.size(); }
    bool hasFrames() const { return !m_frames.isEmpty(); }
    bool setFrame(int index);
    void showFirstFrame();
    void showLastFrame();
    void setInterval(int ms);
    void clearFrames();

    int currentIndex() const { return m_index; }
    bool isRunning() const;
    const QVector<QPixmap>& frames() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    void onTick();

    QVector<QPixmap> m_frames;
    int m_index = 0;
    QTimer* m_timer;
};

#pragma once
// Runs the screen capture program beside the client on its own thread; the
// program leaves its picture on the clipboard and exits with 0 when it took
// one. One thread per capture.
#include <QThread>
#include <functional>

class CYnScreenshotThread : public QThread
{
    Q_OBJECT
public:
    explicit CYnScreenshotThread(QObject* parent = nullptr);

    // Where the capture program lies (by default "screenshot" beside the
    // running program) and how long a capture may take.
    static void setProgramPathProvider(std::function<QString()> provider);
    static QString programPath();
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    void signalScreenShotSuccess();

protected:
    void run() override;

private:
    int m_timeoutMs = 60000;
};

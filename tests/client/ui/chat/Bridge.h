#pragma once
// A stand-in for the conversation page as the history's page sees it: the
// bridge slots, recorded.
#include <QStringList>
#include <QWidget>

class RecordingBridge : public QWidget
{
    Q_OBJECT
public:
    QStringList calls;

public slots:
    void onScreenShotSuccess() { calls << "onScreenShotSuccess"; }
    void insertModeMessage() { calls << "insertModeMessage"; }
    void previewImg(QString s) { calls << "previewImg " + s; }
    void previewUserCard(QString s) { calls << "previewUserCard " + s; }
    void resendMsg(QString s) { calls << "resendMsg " + s; }
    void openUrl(QString s) { calls << "openUrl " + s; }
};

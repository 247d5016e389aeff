#pragma once
// The balloon tips the client shows, as a test reads and dismisses them.
//
// Header only; include it from a test that links the client's UI kit.
#include <QApplication>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "TestEnv.h"
#include "YnBalloonTip.h"

namespace lctest {

// The text of the newest balloon tip shown (empty when none).
inline QString lastBalloonText()
{
    QString text;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<CYnBalloonTip*>(w))
            if (tip->isVisible()) text = tip->textLabel()->text();
    return text;
}

// Closes every balloon tip.
inline void closeBalloons()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CYnBalloonTip*>(w)) w->close();
    pumpFor(10);
}

}  // namespace lctest

#pragma once
// The status icon a people list of the live room shows on a user's row, as
// the screen has it: read from what the window last painted there (its
// backing store offscreen, the X server's picture on a desktop), not from a
// new painting, so that a row that was not painted again after its user's
// flags changed still shows the old icon. The icons are told apart by their
// colours: "live" (the orange camera), "banned" (the grey microphone),
// "speaking" (the green microphone), "hand" (the amber hand), or "" when the
// status place holds none of them.
//
// Header only; needs Qt Widgets and the live room's member painting
// (YnLiveMemberItem.h).
#include <QAbstractItemView>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <cstdlib>

#include "YnLiveMemberItem.h"

namespace lctest {

inline QString shownStatusIcon(QAbstractItemView* view, const QModelIndex& index)
{
    const SharedYnUserLivePtr user = liveUserOf(index);
    const QRect row = view->visualRect(index);
    if (!user || !row.isValid()) return QString();
    // Where the rows put it: beside the badge when there is one.
    const bool badge = isLiveAdmin(*user) || isLiveAssistant(*user);
    const QRect place(row.right() - (badge ? 52 : 28), row.top(), 16, row.height());
    QWidget* window = view->window();
    const QPoint at = view->viewport()->mapTo(window, place.topLeft());
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(window->winId(), at.x(), at.y(), place.width(), place.height())
                            .toImage();
    const struct
    {
        const char* name;
        QColor colour;
    } icons[] = {{"live", QColor(0xec, 0x69, 0x41)},
                 {"banned", QColor(0xaf, 0xbd, 0xcc)},
                 {"speaking", QColor(0x22, 0xbf, 0x1f)},
                 {"hand", QColor(0xf5, 0xa6, 0x23)}};
    for (const auto& icon : icons) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - icon.colour.red()) + std::abs(c.green() - icon.colour.green()) +
                        std::abs(c.blue() - icon.colour.blue()) <=
                    30)
                    ++n;
            }
        if (n >= 6) return QString::fromLatin1(icon.name);
    }
    return QString();
}

}  // namespace lctest

#pragma once
// Small builders shared by the people-list and medal tests: room users with
// the fields the lists read, the signed-in user, and a row painted into a
// picture through the view's own delegate.
#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <memory>
#include <string>

#include "YnCurrentUser.h"
#include "YnLiveRecords.h"
#include "YnPeerRecords.h"

namespace lftest {

inline SharedYnUserLivePtr user(int id, const std::wstring& name, int weight = 2, int roleId = 0)
{
    auto u = std::make_shared<_YnUserLive>();
    u->id = id;
    u->name = name;
    u->nickname = L"nick" + std::to_wstring(id);
    u->sortKey = weight;
    u->roleId = roleId;
    u->userControl = std::make_shared<_YnUserControl>();
    return u;
}

inline SharedYnUserLivePtr ranked(int id, const std::wstring& name, int rank, long long value,
                                  unsigned colour = 0xff575e65)
{
    auto u = std::make_shared<_YnUserLive>();
    u->id = id;
    u->username = name;
    u->name = name;
    u->vipPlace = rank;
    u->sortKey = rank;
    u->vipContribution = value;
    u->vipColour = colour;
    return u;
}

inline void signIn(int id)
{
    auto login = std::make_shared<_YnUserLogin>();
    login->id = id;
    login->name = L"me";
    CYnCurrentUser::instance().setLogin(login, true);
}

inline QImage paintRow(QAbstractItemView* view, const QModelIndex& index, int height, int width = 330,
                       QStyle::State state = QStyle::State_Enabled)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, height);
    option.font = view->font();
    option.state = state;
    painter.setFont(view->font());
    view->itemDelegate()->paint(&painter, option, index);
    return image;
}

// Whether any pixel of the area has (about) the colour.
inline bool hasColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 40)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.rect().contains(x, y)) continue;
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <=
                tolerance)
                return true;
        }
    return false;
}

// Whether anything but the background was painted in the area.
inline bool painted(const QImage& image, const QRect& area, const QColor& background = Qt::white)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y) != background) return true;
    return false;
}

}  // namespace lftest

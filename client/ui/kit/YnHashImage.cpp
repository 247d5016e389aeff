#include "YnHashImage.h"

CYnHashImage& CYnHashImage::instance()
{
    static CYnHashImage cache;
    return cache;
}

CYnHashImage::SharedImage CYnHashImage::get(const QString& path)
{
    auto& cache = instance().m_cache;
    auto it = cache.constFind(path);
    if (it != cache.constEnd()) return it.value();
    auto entry = std::make_shared<_YnImage>();
    entry->icon = QIcon(path);
    entry->pixmap = QPixmap(path);
    // A QIcon made from a missing file is not null by itself; only asking
    // it for a picture tells whether anything loaded.
    if (entry->pixmap.isNull() && (entry->icon.isNull() || entry->icon.pixmap(QSize(16, 16)).isNull()))
        return nullptr;
    cache.insert(path, entry);
    return entry;
}

QIcon CYnHashImage::icon(const QString& path)
{
    static const QIcon empty;
    const SharedImage e = get(path);
    return e ? e->icon : empty;
}

QPixmap CYnHashImage::pixmap(const QString& path)
{
    static const QPixmap empty;
    const SharedImage e = get(path);
    return e ? e->pixmap : empty;
}

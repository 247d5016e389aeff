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
    if (it != cache.constEnd())
        return it.value();
    auto entry = std::make_shared<_YnImage>();
    entry->icon = QIcon(path);
    entry->pixmap = QPixmap(path);
    if (entry->icon.isNull() && entry->pixmap.isNull())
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

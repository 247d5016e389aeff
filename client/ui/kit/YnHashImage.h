#pragma once
// Process-wide cache of the pictures the interface loads by path (almost
// always compiled resources), so each is read and decoded once. Paths that
// do not load are not stored and are tried again on the next request.
// UI thread only.
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <memory>

class CYnHashImage
{
public:
    struct _YnImage
    {
        QIcon icon;
        QPixmap pixmap;
    };
    using SharedImage = std::shared_ptr<_YnImage>;

    static CYnHashImage& instance();

    static SharedImage get(const QString& path);
    static QIcon icon(const QString& path);
    static QPixmap pixmap(const QString& path);

    int size() const { return m_cache.size(); }
    bool contains(const QString& path) const { return m_cache.contains(path); }

private:
    CYnHashImage() = default;
    QHash<QString, SharedImage> m_cache;
};

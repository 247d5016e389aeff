#pragma once
// The chat emoticons: the table read from emojis.xml in the resources.
#include <QList>
#include <QString>

struct _YnEmoji
{
    int id = 0;
    QString name;
    QString file;      // image file name, e.g. "2.gif"
    QString fullPath;  // resource path of the image
    QString textSymbol;  // e.g. "[爱心]"
};

class CYnEmojiTable
{
public:
    static CYnEmojiTable& instance();

    // 0 loaded (now or before), 1 no such resource, 2 cannot be opened,
    // 3 broken XML (a later call tries again).
    int load();
    bool isLoaded() const { return m_loaded; }

    const _YnEmoji* findByTextSymbol(const QString& textSymbol) const;
    const _YnEmoji* findByFile(const QString& file) const;
    const _YnEmoji* findByName(const QString& name) const;
    const _YnEmoji* findByFullPath(const QString& fullPath) const;
    bool add(const _YnEmoji& emoji);
    bool removeByName(const QString& name);
    bool removeByTextSymbol(const QString& textSymbol);

    const QList<_YnEmoji*>& entries() const { return m_entries; }

    // Where the table and its pictures live; a test may point it elsewhere.
    static QString resourceFolder();
    void setResourceFolderForTest(const QString& folder);

    ~CYnEmojiTable();

private:
    CYnEmojiTable() = default;
    CYnEmojiTable(const CYnEmojiTable&) = delete;
    CYnEmojiTable& operator=(const CYnEmojiTable&) = delete;

    QList<_YnEmoji*> m_entries;
    bool m_loaded = false;
    QString m_folder;
};

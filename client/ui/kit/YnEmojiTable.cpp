/*
 * Reads the emoticon list from an XML file into one shared table and searches it entry by entry,
 * in file order. The table starts empty and does not read the file by itself, so load() has to run
 * before a lookup can find what the file lists. The table owns its entries: a pointer it handed
 * out dangles once that entry is removed, the folder is changed or the file is read again.
 */
#include "YnEmojiTable.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {
const char kFolder[] = ":/resources/images/emotions/ruvarudezuv/";
}

CYnEmojiTable& CYnEmojiTable::instance()
{
    static CYnEmojiTable table;
    return table;
}

CYnEmojiTable::~CYnEmojiTable()
{
    qDeleteAll(m_entries);
}

QString CYnEmojiTable::resourceFolder()
{
    const QString& f = instance().m_folder;
    return f.isEmpty() ? QString::fromLatin1(kFolder) : f;
}

void CYnEmojiTable::setResourceFolderForTest(const QString& folder)
{
    qDeleteAll(m_entries);
    m_entries.clear();
    m_loaded = false;
    // load() joins folder and file name directly, so a missing slash is added: "/tmp/set" becomes
    // "/tmp/set/". An empty folder stays empty, which brings back the built-in one.
    m_folder = folder.endsWith('/') || folder.isEmpty() ? folder : folder + '/';
}

int CYnEmojiTable::load()
{
    if (m_loaded)
        return 0;
    const QString folder = resourceFolder();
    QFile file(folder + "emojis.xml");
    if (!file.exists())
        return 1;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 2;

    // A retry after a broken file starts from an empty table.
    qDeleteAll(m_entries);
    m_entries.clear();

    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("item"))
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        if (!attrs.hasAttribute("file"))
            continue;
        const QString name = attrs.value("file").toString();
        // Only plain file names: the table cannot point outside its folder.
        if (name.isEmpty() || name.contains('/') || name.contains(QLatin1String("..")))
            continue;
        const QString fullPath = folder + name;
        // An item whose picture is missing is skipped without an error, so the table can hold
        // fewer entries than the file lists.
        if (!QFile::exists(fullPath))
            continue;
        auto* e = new _YnEmoji;
        e->file = name;
        e->fullPath = fullPath;
        if (attrs.hasAttribute("name"))
            e->name = attrs.value("name").toString();
        if (attrs.hasAttribute("textsymbol"))
            e->textSymbol = attrs.value("textsymbol").toString();
        m_entries.append(e);
    }
    // The entries read before the error stay in the table, but m_loaded stays false, so the next
    // call reads the file again from the start.
    if (xml.hasError())
        return 3;
    m_loaded = true;
    return 0;
}

namespace {
// Returns the first match, or null when there is none. An entry without a name or symbol attribute
// holds an empty string there, so searching for an empty value finds it.
template <typename Get>
const _YnEmoji* findBy(const QList<_YnEmoji*>& entries, const QString& value, Get get)
{
    for (const _YnEmoji* e : entries)
        if (get(*e) == value)
            return e;
    return nullptr;
}
}  // namespace

const _YnEmoji* CYnEmojiTable::findByTextSymbol(const QString& s) const
{
    return findBy(m_entries, s, [](const _YnEmoji& e) { return e.textSymbol; });
}

const _YnEmoji* CYnEmojiTable::findByFile(const QString& s) const
{
    return findBy(m_entries, s, [](const _YnEmoji& e) { return e.file; });
}

const _YnEmoji* CYnEmojiTable::findByName(const QString& s) const
{
    return findBy(m_entries, s, [](const _YnEmoji& e) { return e.name; });
}

const _YnEmoji* CYnEmojiTable::findByFullPath(const QString& s) const
{
    return findBy(m_entries, s, [](const _YnEmoji& e) { return e.fullPath; });
}

bool CYnEmojiTable::add(const _YnEmoji& emoji)
{
    if (QFile::exists(emoji.fullPath))
        m_entries.append(new _YnEmoji(emoji));
    return false;
}

namespace {
// Frees only the first match; of two entries with the same value, the second stays until another
// call.
template <typename Get>
bool removeFirst(QList<_YnEmoji*>& entries, const QString& value, Get get)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (get(*entries[i]) == value) {
            delete entries.takeAt(i);
            return true;
        }
    }
    return false;
}
}  // namespace

bool CYnEmojiTable::removeByName(const QString& name)
{
    return removeFirst(m_entries, name, [](const _YnEmoji& e) { return e.name; });
}

bool CYnEmojiTable::removeByTextSymbol(const QString& s)
{
    return removeFirst(m_entries, s, [](const _YnEmoji& e) { return e.textSymbol; });
}

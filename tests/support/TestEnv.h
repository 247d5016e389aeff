#pragma once
// Small fixtures shared by the test binaries.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <string>

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

namespace lctest {

// Folder of the source tree and of the build tree (for service/, fixtures,
// and the programs built beside the test binaries).
QString sourceDir();
QString binaryDir();
QString binDir();  // where every program and shared library is built

// Points HOME (and the XDG folders) at a fresh temporary folder for the
// lifetime of the object, so that Documents/, ~/.config and the data folder
// of the client never touch the real account. Restores the old values.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString documents() const { return m_dir.path() + "/Documents"; }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
    QByteArray m_oldDocs;
};

// Runs the calling thread's Qt events until done() holds or boundMs have
// passed; true when it holds.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 5000);
// Runs the calling thread's Qt events for ms (to see that nothing arrives).
void pumpFor(int ms);

// Under ThreadSanitizer: readies Qt before any thread of its own starts (see
// TestEnv.cpp); elsewhere nothing. Runs by itself before main in every binary
// that links this file; a test main may call it again (it runs once).
void prepareQtThreads();

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);

}  // namespace lctest

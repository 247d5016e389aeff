#pragma once
// Everything the process writes to its standard output and error while the
// object lives, gathered in a temporary file. text() ends the capture (the
// first time), passes what was written on to the real output, and returns it.
//
// Header only.
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

#include "TestEnv.h"

namespace lctest {

class CapturedOutput
{
public:
    // `name` tells the file apart from the captures of other test programs.
    explicit CapturedOutput(const QString& name)
    {
        m_file = QDir::tempPath() + QString("/%1-%2.out").arg(name).arg(::getpid());
        fflush(stdout);
        fflush(stderr);
        m_out = ::dup(1);
        m_err = ::dup(2);
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedOutput() { text(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // What was written so far, the capture going on. The log writes from a
    // thread of its own: a test waits here until its lines have come.
    QByteArray sofar() const
    {
        if (m_out < 0) return m_text;
        fflush(stdout);
        fflush(stderr);
        return readFile(m_file);
    }

    QByteArray text()
    {
        if (m_out >= 0) {
            fflush(stdout);
            fflush(stderr);
            ::dup2(m_out, 1);
            ::dup2(m_err, 2);
            ::close(m_out);
            ::close(m_err);
            m_out = m_err = -1;
            m_text = readFile(m_file);
            QFile::remove(m_file);
            // Shown as it would have been, after it was read.
            fwrite(m_text.constData(), 1, size_t(m_text.size()), stdout);
            fflush(stdout);
        }
        return m_text;
    }

private:
    QString m_file;
    int m_out = -1;
    int m_err = -1;
    QByteArray m_text;
};

}  // namespace lctest

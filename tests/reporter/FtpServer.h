#pragma once
// A real FTP server on 127.0.0.1 (pyftpdlib) serving a temporary folder.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FtpServer
{
public:
    FtpServer(const QString& user, const QString& password);
    ~FtpServer();
    bool start();
    void stop();
    int port() const { return m_port; }
    QString root() const { return m_root.path(); }

private:
    QString m_user, m_password;
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

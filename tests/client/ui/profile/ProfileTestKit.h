#pragma once
// Shared pieces of the profile windows' tests: the client signed in for real
// against the stand-in service (live main object, handles, messaging
// manager; fake main window and tray), the service's test routes, and the
// helpers that read what the windows show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTranslator>
#include <memory>

#include "BalloonTips.h"
#include "ServiceProcess.h"
#include "SignInLists.h"
#include "StandInClient.h"
#include "TestEnv.h"
#include "YnAccountFiles.h"
#include "YnFakeForms.h"
#include "YnFakeServices.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnImMgr.h"
#include "YnLiveMain.h"
#include "YnLiveReply.h"
#include "YnLoginHandle.h"
#include "YnProfileOpeners.h"
#include "YnStartServices.h"

namespace profiletest {

using namespace lctest;

// The client's Chinese texts, as the program loads them.
inline void loadTranslation()
{
    static QTranslator* translator = [] {
        auto* t = new QTranslator(qApp);
        t->load(QStringLiteral(":/resources/translations/ynlive_zh.qm"));
        QApplication::installTranslator(t);
        return t;
    }();
    (void)translator;
}

// One blocking HTTP request to the service.
inline QByteArray http(int port, const QByteArray& method, const QByteArray& path,
                       const QByteArray& body = {})
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", static_cast<quint16>(port));
    if (!s.waitForConnected(5000)) return {};
    s.write(method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
            "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    s.waitForBytesWritten(5000);
    QByteArray reply;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000)) reply += s.readAll();
    reply += s.readAll();
    const int split = reply.indexOf("\r\n\r\n");
    return split < 0 ? QByteArray() : reply.mid(split + 4);
}

// The seed of these tests: the demo world plus grace and henry (a student
// of carol's password whose head teacher's account is gone), and troops whose
// owner is bob with 7 managers (one of them an account that does not
// exist), 5 managers and none.
inline QByteArray seedJson()
{
    const QJsonObject demo =
        QJsonDocument::fromJson(lctest::readFile(lctest::sourceDir() + "/service/data/demo.json")).object();
    QJsonArray users = demo["users"].toArray();
    QJsonObject grace = users[4].toObject();
    grace["id"] = 10007;
    grace["username"] = "grace";
    grace["name"] = "Grace Wu";
    grace["live_user_nickname"] = "小格";
    grace["avatar"] = "/img/avatar/10007.png";
    users.append(grace);
    // henry's head teacher is an account the service no longer has: an id
    // without a name.
    QJsonObject henry = users[2].toObject();
    henry["id"] = 10008;
    henry["username"] = "henry";
    henry["name"] = "Henry Ma";
    henry["live_user_nickname"] = "小亨";
    henry["avatar"] = "/img/avatar/10008.png";
    henry["invite_user_id"] = 19999;
    users.append(henry);
    QJsonObject im = demo["im"].toObject();
    QJsonArray troops = im["troops"].toArray();
    auto troop = [](int id, const QString& name, const std::vector<int>& managers) {
        QJsonArray members{QJsonObject{{"userId", 10002}, {"grole", 2}}};
        for (int m : managers) members.append(QJsonObject{{"userId", m}, {"grole", 1}});
        return QJsonObject{{"id", id},          {"name", name},     {"logo", ""},
                           {"courseId", 402},   {"creator", 10002}, {"autoJoin", 0},
                           {"tempChat", 0},     {"forbid", 0},      {"createTime", 1514764800},
                           {"members", members}};
    };
    troops.append(troop(303, "七个管理员", {19999, 10001, 10003, 10004, 10005, 10006, 10007}));
    troops.append(troop(304, "五个管理员", {10001, 10003, 10004, 10005, 10006}));
    troops.append(troop(305, "没有管理员", {}));
    im["troops"] = troops;
    return QJsonDocument(QJsonObject{{"users", users}, {"im", im}}).toJson();
}

// The client with its handles and the real messaging manager, signed in as
// one of the demo accounts against a service of the test's own.
class SignedInClient : public ::testing::Test, public RecordedWindows
{
protected:
    void SetUp() override
    {
        loadTranslation();
        m_seed.open();
        m_seed.write(seedJson());
        m_seed.flush();
        service = std::make_unique<lctest::ServiceProcess>(QMap<QString, QString>{}, 20000,
                                                           QStringList{"--seed", m_seed.fileName()});
        ASSERT_TRUE(service->isRunning()) << service->errorString().toStdString();
        useStandIn(*service);
        CYnAccountFiles::instance().removeOwnFile();
        // The program's live manager plugs in the live rows' readers (the
        // profile rows among them); the fake one here does not.
        ynInstallLiveReplyReaders();
        startClient();
        ynInstallProfileOpeners();
    }
    void TearDown() override
    {
        closeBalloons();
        stopClient();
        service.reset();
    }

    void startClient()
    {
        CYnAccountFiles::instance().removeOwnFile();
        // As the program's start-up does: the troop records reach their
        // members' contacts and the signed-in user through the manager.
        auto im = std::make_shared<CYnImMgr>();
        im->installPeers();
        ynConfigureImService(*im);
        lists = std::make_unique<lctest::SignInLists>(*im);
        ynInstallImService(im);
        installRecordingServices(j);
        main = startLiveMain();
        ASSERT_TRUE(main);
    }
    void stopClient()
    {
        if (main) main->logout(false);
        lctest::pumpFor(100);
        lists.reset();
        main.reset();
        uninstallServices();
    }

    bool signIn(const std::wstring& name, const std::wstring& password)
    {
        j.clear();
        auto* login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
        if (!login) return false;
        login->login(name, password, false, false);
        if (lctest::pumpUntil([&] { return j.contains("tray.doAction(8)"); }, 20000)) return true;
        // What the login window was told is why.
        ADD_FAILURE() << "no sign-in of " << QString::fromStdWString(name).toStdString()
                      << "; the login window was told:\n"
                      << loginFormText();
        return false;
    }
    std::string loginFormText() const
    {
        std::string told;
        for (const std::string& line : j.starting("login.")) told += "  " + line + "\n";
        return told.empty() ? "  nothing\n" : told;
    }

    QJsonArray imEvents(int userId)
    {
        return QJsonDocument::fromJson(
                   http(service->port(), "GET", "/_test/im/events?user=" + QByteArray::number(userId)))
            .array();
    }
    QJsonObject lastImEvent(int userId, const QString& name)
    {
        QJsonObject found;
        for (const auto& e : imEvents(userId))
            if (e.toObject()["event"].toString() == name) found = e.toObject()["args"].toObject();
        return found;
    }
    void armAck(int userId, const QString& event, const QJsonObject& ack)
    {
        http(service->port(), "POST", "/_test/im/ack",
             QJsonDocument(QJsonObject{{"event", event}, {"user", userId}, {"args", QJsonArray{ack}}})
                 .toJson());
    }
    void armFault(const QString& path, const QJsonObject& fault)
    {
        QJsonObject f = fault;
        f["path"] = path;
        http(service->port(), "POST", "/_test/fault", QJsonDocument(f).toJson());
    }
    QJsonArray requests()
    {
        return QJsonDocument::fromJson(http(service->port(), "GET", "/_test/requests")).array();
    }

    std::unique_ptr<lctest::ServiceProcess> service;
    // What the messaging sign-in of the client has brought in so far.
    std::unique_ptr<lctest::SignInLists> lists;

private:
    QTemporaryFile m_seed;
};

}  // namespace profiletest

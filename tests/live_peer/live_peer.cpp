// live_peer: a signed-in client of a live room in a process of its own — the
// live manager, the live handle, the room's chat client and a live window
// that prints what it receives — driven by standard input, for the tests
// and the benchmark of several people in one room.
//
//   live_peer --port PORT --uid UID [--eio 3] [--window]
//
// With --window the real live window of the program is built (offscreen
// unless QT_QPA_PLATFORM says otherwise) with every part and feature the
// program installs; the events still print, and the window commands below
// press its controls and read what it shows.
//
// The stand-in at 127.0.0.1:PORT must run with its test hooks (the sign-in
// by user id). HOME should be a folder of the caller's (the databases go
// under it).
//
// Commands (one per line; <text> is a JSON string):
//   enter <course id>             opens the course's room
//   say <text>                    a chat line
//   image <rndId> <path>          a picture
//   hands up|down                 raises or lowers the hand
//   allow <uid> | stop <uid>      lets a user speak, or stops him
//   forbid <uid> 1|0              mutes or unmutes a user
//   live on|off                   the live control
//   handsmode on|off              the room's hand-up mode
//   reward <amount>               asks for the payment codes
//   review                        asks the room for a rating (teacher)
//   mark <teacher uid> <score> <text>   rates the teacher
//   notice <text>                 sets the room notice
//   leave                         closes the room
//   quit
// Window commands (--window only). <sel> names a widget by its object name
// ("name", or "name@K" for the K-th match, 0-based, visible ones first),
// a descendant path ("outer/inner"), or "url:<part>" for the window whose
// web view shows an address containing <part>:
//   click <sel>                   clicks it (a button's click, else a mouse
//                                 click in its middle)
//   text <sel>                    prints: text <sel> <JSON string>
//   visible <sel>                 prints: visible <sel> 1|0 (0 when missing)
//   js <sel> <script>             runs the JSON-string script in the web view
//                                 (the widget or its first web view) and
//                                 prints: js <sel> <JSON value>
//   invoke <sel> <slot> [int]     calls a slot or invokable method by name
//   press <sel>                   a real mouse click (press and release
//                                 events) in its middle, for widgets that
//                                 act on the press itself; prints: pressed <sel>
//   windows                       prints: windows <JSON array> of the visible
//                                 top-level windows {name, class, title, x, y,
//                                 width, height, url (of its first web view)}
// Output (one line each, flushed; <ns> is CLOCK_MONOTONIC in nanoseconds):
//   ready <uid>                   signed in
//   entered <course id>           the room is open
//   event <ns> <JSON>             a record at the live window's event entry:
//                                 {type, value, code, text, ...fields of its class}
//   error <what>
//   clicked <sel> | invoked <sel> <slot>
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWebFrame>
#include <QWebView>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "TestEnv.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnFakeForms.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnImApiReply.h"
#include "YnLiveChatImpl.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveHandle.h"
#include "YnLiveMgr.h"
#include "YnLiveReply.h"
#include "YnLiveWindowParts.h"
#include "YnMainHandle.h"

namespace {

std::mutex g_outLock;

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void out(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_outLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The record as one JSON object: the common part and what its class adds.
QJsonObject describe(const SharedYnBasePtr& r)
{
    QJsonObject o;
    o["type"] = r->type;
    o["value"] = r->value;
    o["code"] = r->code;
    o["text"] = q(r->text);
    if (auto c = std::dynamic_pointer_cast<_YnLiveOneControlMessage>(r)) {
        o["userId"] = c->userId;
        o["on"] = c->on;
    }
    if (auto b = std::dynamic_pointer_cast<YnLiveChatBaseMessage>(r)) o["userId"] = b->userId;
    if (auto m = std::dynamic_pointer_cast<_YnLiveChatMessage>(r)) {
        o["name"] = q(m->name);
        o["message"] = q(m->message);
    }
    if (auto p = std::dynamic_pointer_cast<_YnLiveChatLoadingImageMessage>(r)) o["rndId"] = q(p->rndId);
    if (auto i = std::dynamic_pointer_cast<_YnLiveChatImageMessage>(r)) {
        o["downloadResult"] = i->downloadResult;
        o["originPath"] = q(i->originPath);
    }
    if (auto w = std::dynamic_pointer_cast<_YnLiveChatRewardMessage>(r)) o["amount"] = w->amount;
    if (auto w = std::dynamic_pointer_cast<_YnLiveChatRewardInfoMessage>(r)) o["reward"] = w->reward;
    if (auto w = std::dynamic_pointer_cast<_YnLiveChatRewardImage>(r)) {
        o["payKind"] = w->payKind;
        o["resultCode"] = w->resultCode;
    }
    if (auto v = std::dynamic_pointer_cast<YnLiveVoteMsg>(r)) o["pollId"] = v->pollId;
    if (auto l = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(r)) {
        QJsonArray users;
        for (const auto& u : l->users)
            if (u) users.append(u->id);
        o["users"] = users;
    }
    if (auto l = std::dynamic_pointer_cast<_YnLiveChatOfflineMessage>(r)) {
        QJsonArray users;
        for (int id : l->userIds) users.append(id);
        o["users"] = users;
    }
    return o;
}

class PrintingLiveForm : public lctest::FakeWindow<IYnLiveForm>
{
public:
    explicit PrintingLiveForm(lctest::Journal& j) : FakeWindow(j, "live", eIdLive) {}
    void setRoomInfo(const SharedYnLiveItemPtr&) override {}
    void setRoleMode(int) override {}
    void remindAlreadyOpened() override {}
    void onLiveEvent(const SharedYnBasePtr& record) override
    {
        if (!record) return;
        const long long at = nowNs();
        out("event " + std::to_string(at) + " " +
            QJsonDocument(describe(record)).toJson(QJsonDocument::Compact).toStdString());
    }
    void onVideoFrame2(const SdkVideoFrame*) override {}
    void onVideoFrame1(const SdkVideoFrame*) override {}
};

// The room's audio and video are not part of these runs.
class QuietMedia : public IYnLiveRoomMedia
{
public:
    explicit QuietMedia(int liveId) : m_liveId(liveId) {}
    void stop() override { delete this; }
    void postCommand(int) override {}
    int getLiveId() override { return m_liveId; }
    int getVolume(int) override { return 0; }
    void setVolume(int, int) override {}
    bool openMic() override { return false; }
    void setChannelUser(bool) override {}
    void loadShareSizes() override {}
    bool isCameraOpen() override { return false; }
    bool isScreenSharing() override { return false; }
    void setFrameSinks(const YnLiveFrameSinks&) override {}
    void setUserMedia(IYnLiveUserMedia*) override {}

private:
    int m_liveId;
};

class ReadySdk : public IYnLiveSdkState
{
public:
    bool devicesReady() override { return true; }
    bool roomActive() override { return true; }
    bool muteAudio(const std::string&, bool) override { return true; }
};

// The program's live window, printing each record before it dispatches it.
class PrintingRealLiveForm : public CYnLiveForm
{
public:
    PrintingRealLiveForm() : CYnLiveForm(nullptr) { setObjectName(QStringLiteral("CYnLiveForm")); }
    void onLiveEvent(const SharedYnBasePtr& record) override
    {
        if (record)
            out("event " + std::to_string(nowNs()) + " " +
                QJsonDocument(describe(record)).toJson(QJsonDocument::Compact).toStdString());
        CYnLiveForm::onLiveEvent(record);
    }
};

// Top-level widgets, visible ones first, in a stable order.
QList<QWidget*> orderedTopLevels()
{
    QList<QWidget*> shown, hidden;
    for (QWidget* w : QApplication::topLevelWidgets()) (w->isVisible() ? shown : hidden).append(w);
    return shown + hidden;
}

QWebView* firstWebView(QWidget* w)
{
    if (!w) return nullptr;
    if (auto* v = qobject_cast<QWebView*>(w)) return v;
    for (QWebView* v : w->findChildren<QWebView*>())
        if (v->isVisible()) return v;
    const QList<QWebView*> all = w->findChildren<QWebView*>();
    return all.isEmpty() ? nullptr : all.first();
}

QString webUrl(QWidget* w)
{
    QWebView* v = firstWebView(w);
    return v ? v->page()->mainFrame()->url().toString() : QString();
}

// Every widget named `name` under `roots` (the roots themselves included),
// visible ones first.
QList<QWidget*> named(const QList<QWidget*>& roots, const QString& name)
{
    QList<QWidget*> shown, hidden;
    for (QWidget* root : roots) {
        QList<QWidget*> all{root};
        all += root->findChildren<QWidget*>();
        for (QWidget* w : all)
            if (w->objectName() == name && !shown.contains(w) && !hidden.contains(w))
                (w->isVisible() ? shown : hidden).append(w);
    }
    return shown + hidden;
}

QWidget* findWidget(const QString& selector)
{
    if (selector.startsWith(QLatin1String("url:"))) {
        const QString part = selector.mid(4);
        for (QWidget* w : orderedTopLevels())
            if (w->isVisible() && webUrl(w).contains(part)) return w;
        return nullptr;
    }
    QList<QWidget*> scope = orderedTopLevels();
    QWidget* found = nullptr;
    for (const QString& step : selector.split('/', Qt::SkipEmptyParts)) {
        const int at = step.indexOf('@');
        const QString name = at < 0 ? step : step.left(at);
        const int index = at < 0 ? 0 : step.mid(at + 1).toInt();
        const QList<QWidget*> matches = named(scope, name);
        if (index < 0 || index >= matches.size()) return nullptr;
        found = matches.at(index);
        scope = {found};
    }
    return found;
}

QString widgetText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
    if (QWebView* v = firstWebView(w)) return v->page()->mainFrame()->toPlainText();
    return w->windowTitle();
}

std::string jsonValue(const QJsonValue& v)
{
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2).toStdString();
}

std::wstring textArg(const QString& line, int skip)
{
    const QString json = line.section(' ', skip);
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + json + "]").toUtf8());
    return doc.array().at(0).toString().toStdWString();
}

class Peer
{
public:
    Peer(int port, int uid, int eio, bool window) : m_port(port), m_uid(uid), m_eio(eio), m_window(window) {}

    bool start()
    {
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        CYnDbMgr::instance().openShared((home + "/All Users/db/").toStdWString());
        CYnDbMgr::instance().initGlobalTables();
        CYnHttpMgr::instance().setTest(true);
        CYnHttpMgr::instance().urls().setLoopbackPort(m_port);
        CYnHttpMgr::instance().setUserAgent(L"LiveClass/3.0 (Linux; live_peer) DeroVovero/3.2.0");
        ynInstallLiveReplyReaders();
        ynInstallImApiReplyReaders();
        if (CYnHttpMgr::instance().request(eHttpApiSession, ynHttpParams(L"uid=%d", m_uid).c_str(), 0, false,
                                           false, nullptr) != 0 ||
            CYnHttpMgr::instance().getToken().empty()) {
            out("error sign-in");
            return false;
        }
        auto login = std::make_shared<_YnUserLogin>();
        login->id = m_uid;
        CYnCurrentUser::instance().setLogin(login, true);
        CYnDbMgr::instance().openUserDbAt(m_uid,
                                          (home + "/db-" + QString::number(m_uid) + "/").toStdWString());
        CYnDbWriteBackMgr::instance().flush();

        m_mgr = std::make_shared<CYnLiveMgr>();
        YnLiveNeighbours n;
        n.media = [](const SharedYnLiveItemPtr& item, const CYnLiveNotify::Receiver&) -> IYnLiveRoomMedia* {
            return new QuietMedia(item ? item->liveId : 0);
        };
        CYnLiveChatImpl::Options options;
        options.engineIo = m_eio;
        const std::weak_ptr<CYnLiveMgr> weak = m_mgr;
        n.chat = CYnLiveChatImpl::factory([weak] { return ynLiveChatRoomOf(weak); }, options);
        n.sdk = std::make_shared<ReadySdk>();
        m_mgr->setNeighbours(n);
        ynInstallLiveService(m_mgr);
        if (m_window) {
            // As the program does at start-up, after the service addresses.
            registerHandle(eIdLive, &m_handle);
            registerHandle(eIdMain, &m_mainHandle);
            ynInstallLiveWindowParts();
            ynInstallLiveFeatures();
            m_realForm = new PrintingRealLiveForm;
        } else {
            m_form = std::make_unique<PrintingLiveForm>(m_journal);
        }
        m_mgr->setLoginUser(m_uid);
        m_mgr->startLiveList();
        out("ready " + std::to_string(m_uid));
        return true;
    }

    void command(const QString& line)
    {
        const QStringList p = line.split(' ', Qt::SkipEmptyParts);
        if (p.isEmpty()) return;
        const QString& c = p[0];
        if (c == "enter" && p.size() >= 2) {
            m_mgr->enterLiveCourse(p[1].toInt());
            out("entered " + p[1].toStdString());
        } else if (c == "say" && p.size() >= 2) {
            m_handle.sendMessage(3, std::wstring(), textArg(line, 1));
        } else if (c == "image" && p.size() >= 3) {
            m_handle.sendMessage(4, p[1].toStdWString(), line.section(' ', 2).toStdWString());
        } else if (c == "hands" && p.size() >= 2) {
            m_handle.handsUp(p[1] == "up");
        } else if ((c == "allow" || c == "stop") && p.size() >= 2) {
            m_handle.allowSpeak(p[1].toInt(), c == "allow");
        } else if (c == "forbid" && p.size() >= 3) {
            m_handle.forbid(p[1].toInt(), p[2] == "1");
        } else if (c == "live" && p.size() >= 2) {
            m_handle.controlLive(p[1] == "on");
        } else if (c == "handsmode" && p.size() >= 2) {
            m_handle.controlHandsUp(p[1] == "on");
        } else if (c == "reward" && p.size() >= 2) {
            m_handle.sendReward(m_handle.makeUniqueKey(), p[1].toDouble());
        } else if (c == "review") {
            m_handle.doAction(6);
        } else if (c == "mark" && p.size() >= 4) {
            m_handle.commitMark(p[1].toInt(), p[2].toInt(), textArg(line, 3));
        } else if (c == "notice" && p.size() >= 2) {
            m_handle.sendMessage(2, std::wstring(), textArg(line, 1));
        } else if (c == "leave") {
            m_handle.closeLiveCourse();
            out("left");
        } else if (m_window && windowCommand(line, p)) {
        } else if (c == "quit") {
            stop();
            QCoreApplication::quit();
        } else {
            out("error unknown " + c.toStdString());
        }
    }

    // The commands that press and read the live window; false when `p` is
    // none of them.
    bool windowCommand(const QString& line, const QStringList& p)
    {
        const QString& c = p[0];
        const QString sel = p.value(1);
        if (c == "press") {
            QWidget* target = sel.isEmpty() ? nullptr : findWidget(sel);
            if (!target) {
                out("error notfound " + sel.toStdString());
                return true;
            }
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
            out("pressed " + sel.toStdString());
            return true;
        }
        if (c == "windows") {
            QJsonArray list;
            for (QWidget* w : orderedTopLevels()) {
                if (!w->isVisible()) continue;
                const QRect g = w->geometry();
                list.append(QJsonObject{{"name", w->objectName()},
                                        {"class", QString::fromLatin1(w->metaObject()->className())},
                                        {"title", w->windowTitle()},
                                        {"x", g.x()},
                                        {"y", g.y()},
                                        {"width", g.width()},
                                        {"height", g.height()},
                                        {"url", webUrl(w)}});
            }
            out("windows " + QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString());
            return true;
        }
        if (c != "click" && c != "text" && c != "visible" && c != "js" && c != "invoke") return false;
        QWidget* w = sel.isEmpty() ? nullptr : findWidget(sel);
        if (c == "visible") {
            out("visible " + sel.toStdString() + (w && w->isVisible() ? " 1" : " 0"));
            return true;
        }
        if (!w) {
            out("error notfound " + sel.toStdString());
            return true;
        }
        if (c == "click") {
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->click();
            else
                QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
            out("clicked " + sel.toStdString());
        } else if (c == "text") {
            out("text " + sel.toStdString() + " " + jsonValue(widgetText(w)));
        } else if (c == "js") {
            QWebView* v = firstWebView(w);
            if (!v) {
                out("error noweb " + sel.toStdString());
                return true;
            }
            const QVariant r =
                v->page()->mainFrame()->evaluateJavaScript(QString::fromStdWString(textArg(line, 2)));
            out("js " + sel.toStdString() + " " + jsonValue(QJsonValue::fromVariant(r)));
        } else if (c == "invoke") {
            const QByteArray method = p.value(2).toLatin1();
            const bool ok = p.size() >= 4
                                ? QMetaObject::invokeMethod(w, method.constData(), Q_ARG(int, p[3].toInt()))
                                : QMetaObject::invokeMethod(w, method.constData());
            out(ok ? "invoked " + sel.toStdString() + " " + method.toStdString()
                   : "error noslot " + method.toStdString());
        }
        return true;
    }

    void stop()
    {
        if (!m_mgr) return;
        if (m_realForm) {
            m_realForm->closeForm();
            lctest::pumpUntil([this] { return m_mgr->liveChat() == nullptr; }, 5000);
        }
        m_mgr->closeLiveCourse();
        m_mgr->setLoginUser(0);
        CYnLiveChatImpl::releasePending();
        ynInstallLiveService(nullptr);
        m_form.reset();
        delete m_realForm.data();
        if (m_window) {
            unregisterHandle(eIdLive);
            unregisterHandle(eIdMain);
        }
        m_mgr.reset();
    }

private:
    int m_port;
    int m_uid;
    int m_eio;
    bool m_window;
    lctest::Journal m_journal;
    std::shared_ptr<CYnLiveMgr> m_mgr;
    std::unique_ptr<PrintingLiveForm> m_form;
    CYnLiveHandle m_handle;
    CYnMainHandle m_mainHandle;
    QPointer<PrintingRealLiveForm> m_realForm;
};

}  // namespace

int main(int argc, char** argv)
{
    bool window = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--window") window = true;
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(window ? new QApplication(argc, argv)
                                                         : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    int port = 0, uid = 0, eio = 4;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--port") port = args[i + 1].toInt();
        if (args[i] == "--uid") uid = args[i + 1].toInt();
        if (args[i] == "--eio") eio = args[i + 1].toInt();
    }
    if (port <= 0 || uid <= 0) {
        std::fprintf(stderr, "usage: live_peer --port PORT --uid UID [--eio 3] [--window]\n");
        return 2;
    }
    Peer peer(port, uid, eio, window);
    if (!peer.start()) return 1;
    // Standard input is read on a thread of its own; each line is handled on
    // the UI thread, as a window's call would be.
    std::thread reader([&peer] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString l = QString::fromStdString(line).trimmed();
            QMetaObject::invokeMethod(
                qApp, [&peer, l] { peer.command(l); }, Qt::BlockingQueuedConnection);
            if (l == "quit") return;
        }
        QMetaObject::invokeMethod(
            qApp,
            [&peer] {
                peer.stop();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    });
    const int rc = app.exec();
    reader.join();
    return rc;
}

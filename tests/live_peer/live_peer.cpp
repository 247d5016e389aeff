// live_peer: a signed-in client of a live room in a process of its own — the
// live manager, the live handle, the room's chat client and a live window
// that prints what it receives — driven by standard input, for the tests
// and the benchmark of several people in one room.
//
//   live_peer --port PORT --uid UID [--eio 3] [--window [--main]] [--media]
//
// With --window the real live window of the program is built (offscreen
// unless QT_QPA_PLATFORM says otherwise) with every part and feature the
// program installs; the events still print, and the window commands below
// press its controls and read what it shows. --main adds the program's main
// window and its message channel, so that the service's popups reach the
// live window's popups and their buttons enter the announced course.
// --media gives the room its audio and video as the program has them: the
// SDK manager signed in at both SDK stand-ins and the program's media
// controller. The peers of one class service meet in the AV stand-in's shared
// rooms, each sending what its devices send; the window shows the members'
// cameras and screens.
//
// The stand-in at 127.0.0.1:PORT must run with its test hooks (the sign-in
// by user id). HOME should be a folder of the caller's (the databases go
// under it).
//
// Commands (one per line; <text> is a JSON string):
//   enter <course id>             opens the course's room
//   course <live id>              prints: course <live id> <group>, the
//                                 course list (1 to 4) that holds it as an
//                                 entry by number looks it up; 0 while none
//                                 does (the lists arrive after "ready")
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
//   medal <id>                    asks to wear a fan medal (0: none)
//   leave                         closes the room
//   quit
// Media commands (--media only):
//   avcamera on|off               the member's camera sent to the room, or no
//                                 longer, straight through the AV SDK
//                                 wrapper (with the rights it needs), as a
//                                 program of another make would, whatever
//                                 the live room allows; prints: avcamera 1|0
//                                 (1: done)
//   avmember <id> camera|leave    a member of the room that only this program
//                                 has (the AV stand-in's scripted room): it
//                                 comes with its camera on, or leaves, and
//                                 the room tells nothing but its leave;
//                                 prints: avmember 1|0 (1: done)
// Window commands (--window only). <sel> names a widget by its object name
// ("name", or "name@K" for the K-th match, 0-based, visible ones first; a
// name no widget has matches widgets of that class), a descendant path
// ("outer/inner"), or "url:<part>" for the window whose web view shows an
// address containing <part>. <row> is a JSON string: a row's text or key.
//   click <sel>                   clicks it (a button's click, else a mouse
//                                 click in its middle)
//   text <sel>                    prints: text <sel> <JSON string> (a
//                                 picture label: the texts of its labels)
//   visible <sel>                 prints: visible <sel> 1|0 (0 when missing)
//   enabled <sel>                 prints: enabled <sel> 1|0 (0 when missing)
//   rows <sel>                    prints: rows <sel> <JSON array> of the rows
//                                 the item view (or the first one inside)
//                                 shows, depth first: {text, depth, group (the
//                                 parent row's text), key ("user:<id>" or
//                                 "medal:<id>" for those records, else the
//                                 text), shown (the texts of a row widget),
//                                 user {id, forbid, handsUp,
//                                 speaking, live, status (its status icon)},
//                                 medal {id, name, level, teacher, selected}}
//   status <sel> <row>            prints: status <sel> <JSON string>, the
//                                 status icon the screen shows on the row of
//                                 a people list (ShownStatusIcon.h)
//   press <sel> <row>             a left click in the middle of the row;
//                                 prints: pressed <sel>
//   menu <sel> <row>              a right click on the row, then prints:
//                                 menu <sel> <JSON array> of the entries of
//                                 the menu that opened (empty when none)
//   type <sel> <text>             types the JSON text into a line edit in
//                                 place of what it held; prints: typed <sel>
//   choose <text>                 clicks the open menu's entry of that JSON
//                                 text; prints: chose <text>
//   js <sel> <script>             runs the JSON-string script in the web view
//                                 (the widget or its first web view) and
//                                 prints: js <sel> <JSON value>
//   invoke <sel> <slot> [int]     calls a slot or invokable method by name
//   press <sel>                   a real mouse click (press and release
//                                 events) in its middle, for widgets that
//                                 act on the press itself; prints: pressed <sel>
//   windows                       prints: windows <JSON array> of the visible
//                                 top-level windows {name, class, title, x, y,
//                                 width, height, url (of its first web view),
//                                 id (its native window)}
//   mainwindow                    shows the main window as the tray's entry
//                                 does (--main); prints: mainwindow 1|0
//   players                       prints: players <JSON array> of the video
//                                 players {stream, visible (it and its
//                                 window shown), hides (the times it went
//                                 from the screen), pictures (the number it
//                                 took), width, height (of the frame shown),
//                                 counter (its frame counter), x, y, w, h
//                                 (where it is on the screen, as Qt has it),
//                                 window (the native id of its window), wx,
//                                 wy (where it is in that window)}
//   where <sel>                   prints: where <sel> <JSON {x, y, w, h}>,
//                                 where the widget is on the screen
//   move <sel> <x> <y>            moves the widget's window; prints: moved <sel>
//   topmost on|off                the live window kept in front of other
//                                 windows or not, as the settings' switch
//                                 for the play window does; prints: topmost
// Output (one line each, flushed; <ns> is CLOCK_MONOTONIC in nanoseconds):
//   ready <uid>                   signed in
//   entered <course id>           the room is open
//   event <ns> <JSON>             a record at the live window's event entry:
//                                 {type, value, code, text, ...fields of its class}
//   error <what>
//   clicked <sel> | invoked <sel> <slot> | pressed <sel> | chose <text>
//   shown <class> <JSON {name, text}>  a window appeared (--window)

#include <dlfcn.h>
#include <qavsdk/av_test.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWebFrame>
#include <QWebView>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "LiveRoomStandIns.h"
#include "PeerConsole.h"
#include "ShownStatusIcon.h"
#include "TestEnv.h"
#include "YnAdsMgr.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnFakeForms.h"
#include "YnFansMedalImpl.h"
#include "YnFansMedalSelectForm.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnImApiReply.h"
#include "YnImgMgr.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatImpl.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveHandle.h"
#include "YnLiveMemberItem.h"
#include "YnLiveMgr.h"
#include "YnLiveNeighbours.h"
#include "YnLiveRecords.h"
#include "YnLiveReply.h"
#include "YnLiveSdkRecords.h"
#include "YnLiveWindowParts.h"
#include "YnMainForm.h"
#include "YnMainFormOpeners.h"
#include "YnMainHandle.h"
#include "YnPlayerWidget.h"
#include "YnSdkMgr.h"
#include "YnSdkService.h"
#include "YnServices.h"

namespace {

// The console's clock and output lines.
constexpr auto nowNs = lctest::monotonicNs;
constexpr auto out = lctest::printLine;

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
    if (auto m = std::dynamic_pointer_cast<_YnLiveSdkOneControl>(r)) {
        o["memberId"] = m->memberId;
        o["on"] = m->on;
    }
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
using lctest::quietRoomNeighbours;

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
// visible ones first; when none has that object name, those of that class.
QList<QWidget*> named(const QList<QWidget*>& roots, const QString& name)
{
    for (const bool byClass : {false, true}) {
        QList<QWidget*> shown, hidden;
        for (QWidget* root : roots) {
            QList<QWidget*> all{root};
            all += root->findChildren<QWidget*>();
            for (QWidget* w : all) {
                const QString has =
                    byClass ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
                if (has == name && !shown.contains(w) && !hidden.contains(w))
                    (w->isVisible() ? shown : hidden).append(w);
            }
        }
        if (!shown.isEmpty() || !hidden.isEmpty()) return shown + hidden;
    }
    return {};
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

// The texts a composite widget shows: those of its visible labels and
// buttons, one per line.
QString childTexts(QWidget* w)
{
    QStringList texts;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w) || (!qobject_cast<QLabel*>(c) && !qobject_cast<QAbstractButton*>(c))) continue;
        auto* label = qobject_cast<QLabel*>(c);
        const QString t = label ? label->text() : static_cast<QAbstractButton*>(c)->text();
        if (!t.isEmpty()) texts.append(t);
    }
    return texts.join('\n');
}

QString widgetText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().isEmpty() ? childTexts(l) : l->text();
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

// The item view `w` is, or the first one inside it.
QAbstractItemView* itemView(QWidget* w)
{
    if (auto* v = qobject_cast<QAbstractItemView*>(w)) return v;
    const QList<QAbstractItemView*> inside =
        w ? w->findChildren<QAbstractItemView*>() : QList<QAbstractItemView*>();
    return inside.isEmpty() ? nullptr : inside.first();
}

// One row as the rows command prints it.
QJsonObject describeRow(QAbstractItemView* view, const QModelIndex& index, int depth)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    QJsonObject o{
        {"text", text},
        {"depth", depth},
        {"group", index.parent().isValid() ? index.parent().data(Qt::DisplayRole).toString() : QString()},
        {"key", text}};
    if (QWidget* rowWidget = view->indexWidget(index)) o["shown"] = childTexts(rowWidget);
    const QVariant record = index.data(UserRecordRole);
    if (const SharedYnUserLivePtr user = record.value<SharedYnUserLivePtr>()) {
        const _YnUserControl* c = user->userControl.get();
        o["key"] = QStringLiteral("user:%1").arg(user->id);
        o["user"] = QJsonObject{{"id", user->id},
                                {"forbid", c && c->forbid},
                                {"handsUp", c && c->handsUp},
                                {"speaking", c && c->speaking},
                                {"live", c && c->liveControl},
                                {"status", QFileInfo(liveStatusIconPath(*user)).baseName()}};
    } else if (const SharedYnFansMedalPtr medal = record.value<SharedYnFansMedalPtr>()) {
        o["key"] = QStringLiteral("medal:%1").arg(medal->getMedalId());
        o["medal"] = QJsonObject{{"id", medal->getMedalId()},
                                 {"name", QString::fromStdWString(medal->getMedalName())},
                                 {"level", medal->getLevel()},
                                 {"teacher", QString::fromStdWString(medal->getTeacherName())},
                                 {"selected", medal->isSelected()}};
    }
    return o;
}

// Walks the view's rows depth first; `visit` returns true to stop.
bool walkRows(QAbstractItemView* view, const QModelIndex& parent, int depth,
              const std::function<bool(const QModelIndex&, const QJsonObject&)>& visit)
{
    const QAbstractItemModel* model = view->model();
    if (!model) return false;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (visit(index, describeRow(view, index, depth))) return true;
        if (walkRows(view, index, depth + 1, visit)) return true;
    }
    return false;
}

// The first row whose text or key is `which`.
QModelIndex findRow(QAbstractItemView* view, const QString& which)
{
    QModelIndex found;
    walkRows(view, QModelIndex(), 0, [&](const QModelIndex& index, const QJsonObject& row) {
        if (row.value("text").toString() != which && row.value("key").toString() != which) return false;
        found = index;
        return true;
    });
    return found;
}

// A click of `button` in the middle of the row, on the widget a user's click
// there would reach (a row widget's deepest child, else the view's area).
bool clickRow(QAbstractItemView* view, const QModelIndex& index, Qt::MouseButton button)
{
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    if (!rect.isValid()) return false;
    QWidget* target = view->viewport();
    QPoint at = rect.center();
    if (QWidget* child = target->childAt(at)) {
        at = child->mapFrom(target, at);
        target = child;
    }
    QCursor::setPos(target->mapToGlobal(at));
    QTest::mouseClick(target, button, Qt::NoModifier, at);
    return true;
}

// The texts of the visible entries of an open menu.
QJsonArray menuEntries(QMenu* menu)
{
    QJsonArray entries;
    if (!menu) return entries;
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) entries.append(a->text());
    return entries;
}

QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Reports each window that appears (balloons and popups come and go on
// their own timers; their line stays).
class ShownWindows : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow())
                out("shown " + std::string(w->metaObject()->className()) + " " +
                    QJsonDocument(QJsonObject{{"name", w->objectName()}, {"text", childTexts(w)}})
                        .toJson(QJsonDocument::Compact)
                        .toStdString());
        }
        return QObject::eventFilter(watched, event);
    }
};

std::wstring textArg(const QString& line, int skip)
{
    const QString json = line.section(' ', skip);
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + json + "]").toUtf8());
    return doc.array().at(0).toString().toStdWString();
}

// The user's SDK signature as the class service signs it.
std::wstring userSigOf(int uid)
{
    QProcess node;
    node.start("node", {lctest::sourceDir() + "/service/lib/usersig.js", QString::number(uid)});
    if (!node.waitForFinished(20000)) return std::wstring();
    return QString::fromUtf8(node.readAllStandardOutput().trimmed()).toStdWString();
}

const char* const kHidesProperty = "livePeerHides";

// Counts the times each video player goes from the screen.
class PlayerHides : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<CYnPlayerWidget*>(watched))
            watched->setProperty(kHidesProperty, watched->property(kHidesProperty).toInt() + 1);
        return QObject::eventFilter(watched, event);
    }
};

QJsonObject screenRect(QWidget* w)
{
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QJsonObject{{"x", at.x()}, {"y", at.y()}, {"w", w->width()}, {"h", w->height()}};
}

// The window's native window now: Qt may give a window shown again a new one
// (the live window, kept on top through its platform window), and the
// widget's own id can then be the old one's.
WId nativeId(QWidget* window)
{
    return window->windowHandle() ? window->windowHandle()->winId() : window->winId();
}

// Every video player of the program, as the players command prints them.
QJsonArray describePlayers()
{
    QJsonArray list;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (CYnPlayerWidget* p : top->findChildren<CYnPlayerWidget*>()) {
            const ynplayer::FrameStamp& stamp = p->shownStamp();
            QJsonObject o{{"stream", p->streamId()},
                          {"visible", p->isVisible()},
                          {"hides", p->property(kHidesProperty).toInt()},
                          {"pictures", static_cast<qint64>(p->picturesShown())},
                          {"width", static_cast<int>(stamp.width)},
                          {"height", static_cast<int>(stamp.height)},
                          {"counter", static_cast<qint64>(stamp.counter)}};
            const QJsonObject place = screenRect(p);
            for (auto it = place.begin(); it != place.end(); ++it) o[it.key()] = it.value();
            // The window system may have the window elsewhere than Qt
            // believes: a test asks it.
            const QPoint inWindow = p->mapTo(p->window(), QPoint(0, 0));
            o["window"] = QString::number(nativeId(p->window()));
            o["wx"] = inWindow.x();
            o["wy"] = inWindow.y();
            list.append(o);
        }
    return list;
}

class Peer
{
public:
    Peer(int port, int uid, int eio, bool window, bool main, bool media)
        : m_port(port), m_uid(uid), m_eio(eio), m_window(window), m_main(window && main), m_media(media)
    {
    }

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

        if (m_media && !startMedia()) {
            out("error media");
            return false;
        }
        m_mgr = std::make_shared<CYnLiveMgr>();
        CYnLiveChatImpl::Options options;
        options.engineIo = m_eio;
        YnLiveNeighbours n = quietRoomNeighbours(m_mgr, options);
        if (m_media) {
            const YnLiveNeighbours program = ynLiveProgramNeighbours();
            n.media = program.media;
            n.sdk = program.sdk;
        }
        n.fansMedal = [](const CYnLiveNotify::Receiver& receiver) -> std::unique_ptr<IYnLiveFansMedal> {
            return std::make_unique<CYnFansMedalImpl>(receiver);
        };
        m_mgr->setNeighbours(n);
        ynInstallLiveService(m_mgr);
        if (m_window) {
            // As the program does at start-up, after the service addresses.
            registerHandle(eIdLive, &m_handle);
            registerHandle(eIdMain, &m_mainHandle);
            ynInstallLiveWindowParts();
            ynInstallLiveFeatures();
            m_realForm = new PrintingRealLiveForm;
            qApp->installEventFilter(new ShownWindows(qApp));
            qApp->installEventFilter(new PlayerHides(qApp));
            if (m_main) {
                // As the program's main window has it: the live window is
                // opened before a popup is shown over it.
                YnMainFormOpeners live;
                live.openLiveForm = [] { CYnLiveForm::open(); };
                live.liveWidget = [] { return CYnLiveForm::liveWidget(); };
                ynSetMainFormOpeners(live);
                m_mainForm = new CYnMainForm;
                // The room state the notices are checked against is this
                // peer's manager's (the program has only the one).
                m_ads = std::make_unique<CYnAdsMgr>(ynAdsLiveViewOf(m_mgr));
                m_ads->start();
            }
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
        } else if (c == "course" && p.size() >= 2) {
            const int liveId = p[1].toInt();
            int group = 0;
            for (int g = 1; g <= 4 && group == 0; ++g) {
                const auto items = m_mgr->groupItems(g);
                if (items && items->contains(liveId)) group = g;
            }
            out("course " + p[1].toStdString() + " " + std::to_string(group));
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
        } else if (c == "medal" && p.size() >= 2) {
            m_handle.selectFansMedal(p[1].toInt());
        } else if (c == "leave") {
            m_handle.closeLiveCourse();
            out("left");
        } else if (c == "avcamera" && m_media && p.size() >= 2) {
            out(std::string("avcamera ") + (sendCamera(p[1] == "on") ? "1" : "0"));
        } else if (c == "avmember" && m_media && p.size() >= 3) {
            out(std::string("avmember ") + (scriptMember(p[1].toStdString(), p[2] == "camera") ? "1" : "0"));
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
        // "press <widget>": a real mouse press on a widget; "press <view>
        // <row>" (below) presses a row of an item view.
        if (c == "press" && p.size() == 2) {
            QWidget* target = sel.isEmpty() ? nullptr : findWidget(sel);
            if (!target) {
                out("error notfound " + sel.toStdString());
                return true;
            }
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
            out("pressed " + sel.toStdString());
            return true;
        }
        if (c == "players") {
            out("players " + QJsonDocument(describePlayers()).toJson(QJsonDocument::Compact).toStdString());
            return true;
        }
        if (c == "topmost" && p.size() >= 2) {
            // As the settings window hands the switch to the live window.
            if (m_realForm) m_realForm->setByteValue(3, p[1] == "on" ? 1 : 0);
            out("topmost");
            return true;
        }
        if ((c == "where" && p.size() >= 2) || (c == "move" && p.size() >= 4)) {
            QWidget* w = findWidget(sel);
            if (!w) {
                out("error notfound " + sel.toStdString());
            } else if (c == "where") {
                out("where " + sel.toStdString() + " " +
                    QJsonDocument(screenRect(w)).toJson(QJsonDocument::Compact).toStdString());
            } else {
                w->window()->move(p[2].toInt(), p[3].toInt());
                out("moved " + sel.toStdString());
            }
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
                                        {"url", webUrl(w)},
                                        {"id", QString::number(nativeId(w))}});
            }
            out("windows " + QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString());
            return true;
        }
        if (c == "mainwindow") {
            // As the tray's entry for the main window.
            const bool shown = m_mainForm != nullptr;
            if (shown) showForm(eIdMain);
            out(std::string("mainwindow ") + (shown ? "1" : "0"));
            return true;
        }
        if (c == "choose") {
            const QString entry = QString::fromStdWString(textArg(line, 1));
            QMenu* menu = openMenu();
            QAction* action = nullptr;
            for (QAction* a : menu ? menu->actions() : QList<QAction*>())
                if (a->isVisible() && a->text() == entry) action = a;
            if (!action) {
                out("error noentry " + entry.toStdString());
                return true;
            }
            const QPoint at = menu->actionGeometry(action).center();
            QCursor::setPos(menu->mapToGlobal(at));
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
            out("chose " + jsonValue(entry));
            return true;
        }
        if (c != "click" && c != "text" && c != "visible" && c != "js" && c != "invoke" && c != "enabled" &&
            c != "rows" && c != "press" && c != "menu" && c != "type" && c != "status")
            return false;
        QWidget* w = sel.isEmpty() ? nullptr : findWidget(sel);
        if (c == "visible" || c == "enabled") {
            const bool yes = w && (c == "visible" ? w->isVisible() : w->isEnabled());
            out(c.toStdString() + " " + sel.toStdString() + (yes ? " 1" : " 0"));
            return true;
        }
        if (!w) {
            out("error notfound " + sel.toStdString());
            return true;
        }
        if (c == "type") {
            auto* edit = qobject_cast<QLineEdit*>(w);
            if (!edit) {
                out("error noedit " + sel.toStdString());
                return true;
            }
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, QString::fromStdWString(textArg(line, 2)));
            out("typed " + sel.toStdString());
            return true;
        }
        if (c == "rows" || c == "press" || c == "menu" || c == "status") {
            QAbstractItemView* view = itemView(w);
            if (!view) {
                out("error noview " + sel.toStdString());
                return true;
            }
            if (c == "rows") {
                QJsonArray rows;
                walkRows(view, QModelIndex(), 0, [&rows](const QModelIndex&, const QJsonObject& row) {
                    rows.append(row);
                    return false;
                });
                out("rows " + sel.toStdString() + " " +
                    QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString());
                return true;
            }
            const QString which = QString::fromStdWString(textArg(line, 2));
            const QModelIndex index = findRow(view, which);
            if (c == "status" && index.isValid()) {
                out("status " + sel.toStdString() + " " + jsonValue(lctest::shownStatusIcon(view, index)));
                return true;
            }
            if (!index.isValid() || !clickRow(view, index, c == "menu" ? Qt::RightButton : Qt::LeftButton)) {
                out("error norow " + which.toStdString());
                return true;
            }
            if (c == "press")
                out("pressed " + sel.toStdString());
            else
                out("menu " + sel.toStdString() + " " +
                    QJsonDocument(menuEntries(openMenu())).toJson(QJsonDocument::Compact).toStdString());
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
        if (m_ads) m_ads->stop();
        m_mgr->closeLiveCourse();
        m_mgr->setLoginUser(0);
        CYnLiveChatImpl::releasePending();
        ynInstallLiveService(nullptr);
        m_form.reset();
        delete m_realForm.data();
        delete m_mainForm.data();
        m_ads.reset();
        if (m_window) {
            unregisterHandle(eIdLive);
            unregisterHandle(eIdMain);
        }
        m_mgr.reset();
        // As the program's teardown: a manager that anything made on the
        // way goes now, not among the statics after the registries it
        // reaches for.
        CYnLiveMgr::releaseInstance();
        if (m_media) stopMedia();
    }

    // The SDK manager signed in and ready, as after the program's sign-in.
    bool startMedia()
    {
        // The AV stand-in's shared rooms are those of this class service.
        qputenv("LC_SERVICE_PORT", QByteArray::number(m_port));
        const std::wstring sig = userSigOf(m_uid);
        if (sig.empty()) return false;
        ynInstallSdkService(std::make_shared<CYnSdkService>(CYnSdkMgr::instance()));
        ynSdk()->login(std::to_wstring(m_uid), sig);
        return lctest::pumpUntil(
            [] { return CYnSdkMgr::instance().m_bDeviceReady.load() && !ynSdk()->hasRoom(); }, 30000);
    }

    // The room's media controller has gone with the room; the SDK logs out
    // as at the program's end.
    void stopMedia()
    {
        lctest::pumpUntil([] { return !ynSdk()->hasRoom(); }, 10000);
        ynSdk()->stopRetryTimer();
        if (!ynSdk()->loginUser().empty()) ynSdk()->sdkLogout(nullptr);
        lctest::pumpUntil([] { return ynSdk()->loginUser().empty(); }, 10000);
        ynInstallSdkService(nullptr);
    }

    bool sendCamera(bool on)
    {
        CYnSdkImpl& av = CYnSdkMgr::instance().m_sdkImpl;
        if (!on) {
            av.closeCamera();
            return true;
        }
        auto answer = std::make_shared<std::atomic<int>>(-1);
        if (!av.changeAuthority(
                ~0ull, [answer](int result) { answer->store(result); }, this))
            return false;
        if (!lctest::pumpUntil([answer] { return answer->load() != -1; }, 10000) || answer->load() != 0)
            return false;
        std::vector<_YnSdkDevice> cameras;
        av.getCameraList(cameras);
        return !cameras.empty() && av.openCamera(cameras.front().id);
    }

    // The stand-in's own room members of this program: the member comes
    // with its camera on, or leaves (nothing but its leave is told).
    bool scriptMember(const std::string& id, bool camera)
    {
        tencent::av::AVTestControl* control = avTestControl();
        if (!control) return false;
        auto it = std::find_if(m_scripted.begin(), m_scripted.end(),
                               [&](const tencent::av::TestMember& m) { return m.id == id; });
        if (camera) {
            if (it == m_scripted.end()) {
                tencent::av::TestMember member;
                member.id = id;
                m_scripted.push_back(member);
                control->SetMembers(m_scripted);
            }
            control->SetMemberMedia(id, tencent::av::VIDEO_SRC_CAMERA, true);
            return true;
        }
        if (it == m_scripted.end()) return false;
        m_scripted.erase(it);
        control->SetMembers(m_scripted);
        return true;
    }

    // The test controls of the AV stand-in the SDK manager loaded from the
    // program folder.
    static tencent::av::AVTestControl* avTestControl()
    {
        static tencent::av::AVTestControl* const control = []() -> tencent::av::AVTestControl* {
            const QByteArray path = (QCoreApplication::applicationDirPath() + "/libqavsdk.so").toLocal8Bit();
            void* library = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
            if (!library) return nullptr;
            auto get = reinterpret_cast<AVAPI_TestControl_t>(::dlsym(library, "AVAPI_TestControl"));
            return get ? get() : nullptr;
        }();
        return control;
    }

private:
    std::vector<tencent::av::TestMember> m_scripted;
    int m_port;
    int m_uid;
    int m_eio;
    bool m_window;
    bool m_main;
    bool m_media;
    lctest::Journal m_journal;
    std::shared_ptr<CYnLiveMgr> m_mgr;
    std::unique_ptr<PrintingLiveForm> m_form;
    CYnLiveHandle m_handle;
    CYnMainHandle m_mainHandle;
    QPointer<PrintingRealLiveForm> m_realForm;
    QPointer<CYnMainForm> m_mainForm;
    std::unique_ptr<CYnAdsMgr> m_ads;
};

}  // namespace

// A window program: its ThreadSanitizer options.
#include "TsanWindowOptions.h"

int main(int argc, char** argv)
{
    bool window = false, main = false, media = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--window") window = true;
        if (std::string(argv[i]) == "--main") main = true;
        if (std::string(argv[i]) == "--media") media = true;
    }
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(window ? new QApplication(argc, argv)
                                                         : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    // As in the program: the live window closes between two courses, and
    // the process goes on (it ends on "quit" or the end of its input).
    if (window) QApplication::setQuitOnLastWindowClosed(false);
    int port = 0, uid = 0, eio = 4;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--port") port = args[i + 1].toInt();
        if (args[i] == "--uid") uid = args[i + 1].toInt();
        if (args[i] == "--eio") eio = args[i + 1].toInt();
    }
    if (port <= 0 || uid <= 0) {
        std::fprintf(stderr,
                     "usage: live_peer --port PORT --uid UID [--eio 3] [--window [--main]] [--media]\n");
        return 2;
    }
    Peer peer(port, uid, eio, window, main, media);
    if (!peer.start()) return 1;
    lctest::CommandReader commands([&peer](const QString& line) { peer.command(line); },
                                   [&peer] {
                                       peer.stop();
                                       QCoreApplication::quit();
                                   });
    const int code = app.exec();
    // As the program's last step: the picture worker and the transfers stop
    // while Qt is still there (a picture decoded after it went crashes).
    CYnImgMgr::instance().stop();
    CYnHttpMgr::instance().stopAll();
    return code;
}

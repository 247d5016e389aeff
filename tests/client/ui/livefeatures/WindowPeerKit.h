#pragma once
// Another person of the room with the program's real live window: a
// live_peer --window process (offscreen) with its own HOME. Its lines are
// read while this process's events are pumped, and its window answers
// live_peer's window commands (a selector is an object name, "name@K",
// "outer/inner" or "url:<part of a web view's address>").
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "../live/LiveRoomTestKit.h"

namespace liveroom {

class WindowPeer : public LivePeer
{
public:
    // `options`: more of live_peer's options, after --window; `onDesktop`:
    // the window on this process's display instead of offscreen.
    explicit WindowPeer(int uid, const QStringList& options = {}, bool onDesktop = false)
        : LivePeer(uid, QStringList{"--window"} + options, onDesktop)
    {
    }

    // The JSON value a "verb sel ..." reply carries after "verb sel ".
    QJsonValue value(const QString& verb, const QString& sel, const QString& rest = QString(), int ms = 15000)
    {
        const QString prefix = verb + " " + sel + " ";
        const QString line = ask(rest.isEmpty() ? verb + " " + sel : prefix + rest, prefix, ms);
        if (!line.startsWith(prefix)) return QJsonValue();
        return QJsonDocument::fromJson(("[" + line.mid(prefix.size()) + "]").toUtf8()).array().at(0);
    }

    QString text(const QString& sel) { return value("text", sel).toString(); }
    bool visible(const QString& sel)
    {
        return ask("visible " + sel, "visible " + sel + " ") == "visible " + sel + " 1";
    }
    bool enabled(const QString& sel)
    {
        return ask("enabled " + sel, "enabled " + sel + " ") == "enabled " + sel + " 1";
    }
    bool click(const QString& sel) { return ask("click " + sel, "clicked " + sel) == "clicked " + sel; }
    bool invoke(const QString& sel, const QString& slot)
    {
        const QString done = "invoked " + sel + " " + slot;
        return ask("invoke " + sel + " " + slot, done) == done;
    }
    // A script's result in the web view of `sel`. A marker script follows
    // it; the peer answers in order, so the answer just before the marker's
    // is this call's, and the late answer of an earlier call that gave up
    // waiting is never taken for it. (The script itself runs as given: a
    // page may forbid eval.)
    QJsonValue js(const QString& sel, const QString& script, int ms = 8000)
    {
        const QString marker = QStringLiteral("js-marker-%1").arg(++m_jsTag);
        const QString prefix = "js " + sel + " ";
        const QString markerLine = prefix + "\"" + marker + "\"";
        const int from = lines().size();
        send(prefix + quoted(script));
        send(prefix + quoted("'" + marker + "'"));
        QJsonValue result;
        waitFor(
            [&] {
                for (int i = from; i < lines().size(); ++i) {
                    if (lines()[i] != markerLine) continue;
                    for (int j = i - 1; j >= from; --j) {
                        const QString& l = lines()[j];
                        if (l.startsWith("error")) return true;
                        if (!l.startsWith(prefix)) continue;
                        result = QJsonDocument::fromJson(("[" + l.mid(prefix.size()) + "]").toUtf8())
                                     .array()
                                     .at(0);
                        return true;
                    }
                    return true;
                }
                return false;
            },
            ms);
        return result;
    }
    bool jsUntil(const QString& sel, const QString& script, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < lctest::scaledMs(ms)) {
            if (js(sel, script).toBool()) return true;
            lctest::pumpFor(100);
        }
        return false;
    }

private:
    int m_jsTag = 0;
};

}  // namespace liveroom

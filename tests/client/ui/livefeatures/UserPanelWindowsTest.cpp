// Three people of one room, each with the program's real live window in a
// process of its own (live_peer --window, offscreen), against the stand-in's
// course of grouped members: Nora, its teacher, Hank, a head teacher among
// its students, and Mina, one of his students. What one of them does in his
// window shows in every window's people lists: the teacher puts Mina on the
// microphone and mutes her from the member menu, Hank's attempt to lift it
// changes nothing; Mina wears a fan medal from her popup and the others'
// chat shows it with her lines, while a medal that is not hers is refused
// with the service's words; a forced popup of the service takes Mina into
// the course it announces. Apart from them, a public channel's teacher and
// one of its members: the member moderates nothing there.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "WindowPeerKit.h"

namespace {

using liveroom::quoted;
using liveroom::WindowPeer;

constexpr int kCourse = 3041;
constexpr int kOtherCourse = 3024;  // open to everybody signed in
constexpr int kNora = 10130;
constexpr int kOlga = 10131;
constexpr int kHank = 10132;
constexpr int kMina = 10152;

// The bound grows with the build (SanitizerSlowdown.h).
bool until(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > lctest::scaledMs(ms)) return done();
        lctest::pumpFor(100);
    }
    return true;
}

// A part of the live window (the main window of a program with --main has
// widgets of the same names).
QString in(const QString& part)
{
    return "CYnLiveForm/" + part;
}

QString key(int uid)
{
    return QStringLiteral("user:%1").arg(uid);
}

QJsonArray rows(WindowPeer* p, const QString& view)
{
    return p->value("rows", view).toArray();
}

// The row of `uid` in the window's member tree ({} when he is not there).
QJsonObject member(WindowPeer* p, int uid)
{
    for (const QJsonValue& r : rows(p, in("treeviewMember")))
        if (r.toObject().value("key").toString() == key(uid)) return r.toObject();
    return {};
}

QStringList menuOf(WindowPeer* p, int uid)
{
    QStringList entries;
    for (const QJsonValue& e : p->value("menu", in("treeviewMember"), quoted(key(uid))).toArray())
        entries.append(e.toString());
    return entries;
}

QString chatText(WindowPeer* p)
{
    return p->js(in("webView"), "document.body.innerText").toString().replace(QChar(0x00A0), ' ');
}

// Runs `result` (an expression of `row`, the chat row of the last line
// holding `text`) in the window's chat; null when there is no such line.
QJsonValue ofChatRow(WindowPeer* p, const QString& text, const QString& result)
{
    const QString script = QStringLiteral(
                               "(function(){var t=%1,rows=document.querySelectorAll('.chat_user');"
                               "for(var i=rows.length-1;i>=0;--i){var row=rows[i].parentNode;"
                               "if(row.textContent.indexOf(t)<0)continue;return %2;}"
                               "return null;})()")
                               .arg(quoted(text), result);
    return p->js(in("webView"), script);
}

// The medal names shown in the chat row of the last line holding `text`.
QString medalsBeside(WindowPeer* p, const QString& text)
{
    const QJsonValue v =
        ofChatRow(p, text,
                  "(function(){var m=row.querySelectorAll('.medal-icon'),out=[];"
                  "for(var j=0;j<m.length;++j)out.push(m[j].textContent);return out.join('|');})()");
    return v.isString() ? v.toString() : QStringLiteral("<no line>");
}

// The chat row of the last line holding `text`, as HTML (for a failure's
// message).
std::string chatRowHtml(WindowPeer* p, const QString& text)
{
    return ofChatRow(p, text, "row.outerHTML").toString().toStdString();
}

class UserPanelWindows : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(livemgr::service().isRunning());
        // Mina's program has its main window and message channel: the
        // service's popups reach her.
        s_nora = new WindowPeer(kNora);
        s_hank = new WindowPeer(kHank);
        s_mina = new WindowPeer(kMina, {"--main"});
        for (WindowPeer* p : all()) ASSERT_TRUE(p->enter(kCourse)) << p->lastLines().join('\n').toStdString();
        s_ready = true;
    }
    static void TearDownTestSuite()
    {
        for (WindowPeer* p : all()) delete p;
        s_nora = s_hank = s_mina = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_ready) << "the room could not be entered"; }

    static std::vector<WindowPeer*> all() { return {s_nora, s_hank, s_mina}; }
    static bool inEveryTree(int uid, const std::function<bool(const QJsonObject&)>& holds, int ms = 30000)
    {
        return until(
            [&] {
                for (WindowPeer* p : all()) {
                    const QJsonObject row = member(p, uid);
                    if (row.isEmpty() || !holds(row)) return false;
                }
                return true;
            },
            ms);
    }
    static bool present(const QJsonObject&) { return true; }
    static QJsonObject user(const QJsonObject& row) { return row.value("user").toObject(); }
    static QString describe(int uid)
    {
        QStringList out;
        for (WindowPeer* p : all())
            out.append(QString::fromUtf8(QJsonDocument(member(p, uid)).toJson(QJsonDocument::Compact)));
        return out.join('\n');
    }

    static WindowPeer* s_nora;
    static WindowPeer* s_hank;
    static WindowPeer* s_mina;
    static bool s_ready;
};

WindowPeer* UserPanelWindows::s_nora = nullptr;
WindowPeer* UserPanelWindows::s_hank = nullptr;
WindowPeer* UserPanelWindows::s_mina = nullptr;
bool UserPanelWindows::s_ready = false;

TEST_F(UserPanelWindows, EveryWindowListsTheRoomsPeopleInItsOwnGroups)
{
    for (int uid : {kNora, kHank, kMina})
        ASSERT_TRUE(inEveryTree(uid, present)) << describe(uid).toStdString();
    // The head teacher sees his student apart from the others (once his
    // students are known, which may come after the rows); the teacher and the
    // student see one list, the teacher with her head teacher's name.
    EXPECT_TRUE(until([] { return member(s_hank, kMina)["group"].toString() == "My Students"; }, 30000))
        << describe(kMina).toStdString();
    EXPECT_EQ(member(s_hank, kNora)["group"].toString(), "Other Students");
    EXPECT_EQ(member(s_hank, kHank)["group"].toString(), "Other Students");
    for (WindowPeer* p : {s_nora, s_mina})
        for (int uid : {kNora, kHank, kMina}) EXPECT_EQ(member(p, uid)["group"].toString(), QString()) << uid;
    EXPECT_EQ(member(s_nora, kMina)["text"].toString(), QStringLiteral("Mina ∈ Hank 班主任"));
    EXPECT_EQ(member(s_mina, kMina)["text"].toString(), QStringLiteral("Mina"));
    for (WindowPeer* p : all()) {
        EXPECT_TRUE(p->text(in("buttonRoom")).contains("(3)")) << p->text(in("buttonRoom")).toStdString();
        // The search finds her, and only her, in every window. (Typed again
        // when the edit no longer holds it: the panel leaves its search when
        // the edit loses the focus, which a window coming up may take.)
        QStringList found;
        EXPECT_TRUE(until([&] {
            if (p->text(in("editSearch")) != "Mi")
                p->ask("type " + in("editSearch") + " " + quoted("Mi"), "typed");
            found.clear();
            for (const QJsonValue& r : rows(p, in("listviewSearch")))
                found.append(r.toObject()["key"].toString());
            return found == QStringList{key(kMina)};
        })) << p->lastLines(1 << 20).filter("shown ").join('\n').toStdString()
            << "\nsearch: " << p->text(in("editSearch")).toStdString() << " / "
            << found.join(' ').toStdString();
        p->ask("type " + in("editSearch") + " " + quoted(""), "typed");
    }
}

TEST_F(UserPanelWindows, TheTeacherMutesAStudentFromHerMenuAndEveryWindowFollows)
{
    ASSERT_TRUE(inEveryTree(kMina, present));
    QStringList entries = menuOf(s_nora, kMina);
    ASSERT_TRUE(entries.contains("UpMicphone")) << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains("ForbidSpeek"));
    EXPECT_FALSE(entries.contains("UnlockSpeek"));

    // On the microphone: the speaking icon in every tree.
    ASSERT_EQ(s_nora->ask("choose " + quoted("UpMicphone"), "chose"), "chose " + quoted("UpMicphone"));
    ASSERT_TRUE(inEveryTree(kMina, [](const QJsonObject& r) {
        return user(r)["speaking"].toBool() && user(r)["status"] == "status_mic_talk";
    })) << describe(kMina).toStdString();

    // Muted: the disabled icon everywhere, her input is disabled and her
    // microphone tip hidden; Hank's input stays usable.
    entries = menuOf(s_nora, kMina);
    EXPECT_TRUE(entries.contains("DownMicphone")) << entries.join(", ").toStdString();
    ASSERT_EQ(s_nora->ask("choose " + quoted("ForbidSpeek"), "chose"), "chose " + quoted("ForbidSpeek"));
    ASSERT_TRUE(inEveryTree(kMina, [](const QJsonObject& r) {
        return user(r)["forbid"].toBool() && user(r)["status"] == "status_disabled";
    })) << describe(kMina).toStdString();
    EXPECT_TRUE(until([] { return !s_mina->enabled(in("textEditInput")); })) << "her input is still enabled";
    EXPECT_FALSE(s_mina->visible(in("widgetMicrophoneTip")));
    EXPECT_TRUE(s_hank->enabled(in("textEditInput")));
    entries = menuOf(s_nora, kMina);
    EXPECT_TRUE(entries.contains("UnlockSpeek")) << entries.join(", ").toStdString();
    EXPECT_FALSE(entries.contains("ForbidSpeek"));
    EXPECT_FALSE(entries.contains("UpMicphone"));

    // Hank is a student: his menu offers nothing of the floor. Asking the
    // service all the same (his presenter's forbid) is refused and changes
    // nothing anywhere; his next line reaching the others proves the
    // refusal came first.
    entries = menuOf(s_hank, kMina);
    EXPECT_FALSE(entries.contains("UnlockSpeek")) << entries.join(", ").toStdString();
    s_hank->send("forbid " + QString::number(kMina) + " 0");
    const QString line = QStringLiteral("班主任也解不了禁言");
    s_hank->send("say " + quoted(line));
    for (WindowPeer* p : {s_nora, s_mina}) ASSERT_TRUE(until([&] { return chatText(p).contains(line); }));
    for (WindowPeer* p : all()) EXPECT_TRUE(user(member(p, kMina))["forbid"].toBool());
    EXPECT_FALSE(s_mina->enabled(in("textEditInput")));

    // The teacher lifts it.
    menuOf(s_nora, kMina);
    ASSERT_EQ(s_nora->ask("choose " + quoted("UnlockSpeek"), "chose"), "chose " + quoted("UnlockSpeek"));
    ASSERT_TRUE(inEveryTree(kMina, [](const QJsonObject& r) { return !user(r)["forbid"].toBool(); }))
        << describe(kMina).toStdString();
    EXPECT_TRUE(until([] { return s_mina->enabled(in("textEditInput")); }));
}

// Who may rule the floor, in real windows: the room information's two lists
// (the teacher hosts, the assistant moderates) give the speech entries of
// the member menu; a student's menu offers none of them, on anybody, only
// his own "DownMicphone" while he speaks.
TEST_F(UserPanelWindows, OnlyTheTeacherAndTheAssistantGetTheFloorsEntries)
{
    // Olga, the course's assistant, with a window of her own for this test.
    std::unique_ptr<WindowPeer> olga(new WindowPeer(kOlga));
    ASSERT_TRUE(olga->enter(kCourse)) << olga->lastLines().join('\n').toStdString();
    const struct
    {
        const char* who;
        WindowPeer* viewer;
        int uid;
        bool moderating;
    } people[] = {
        {"teacher", s_nora, kNora, true},
        {"assistant", olga.get(), kOlga, true},
        {"head teacher (a student)", s_hank, kHank, false},
        {"student", s_mina, kMina, false},
    };
    const QStringList floor = {"UpMicphone", "DownMicphone", "ForbidSpeek", "UnlockSpeek"};
    for (const auto& viewer : people)
        for (const auto& target : people) {
            const std::string where = std::string(viewer.who) + " on " + target.who;
            ASSERT_TRUE(until([&] { return !member(viewer.viewer, target.uid).isEmpty(); })) << where;
            const QJsonObject state = user(member(viewer.viewer, target.uid));
            const bool forbidden = state["forbid"].toBool();
            const bool speaking = state["speaking"].toBool();
            QStringList expected;
            if (target.uid == viewer.uid) {
                if (!forbidden && speaking) expected << "DownMicphone";
            } else if (viewer.moderating) {
                if (forbidden)
                    expected << "UnlockSpeek";
                else
                    expected << (speaking ? "DownMicphone" : "UpMicphone") << "ForbidSpeek";
            }
            QStringList shown;
            for (const QString& e : menuOf(viewer.viewer, target.uid))
                if (floor.contains(e)) shown << e;
            shown.sort();
            expected.sort();
            EXPECT_EQ(shown, expected)
                << where << ": " << menuOf(viewer.viewer, target.uid).join(", ").toStdString();
        }
    // The assistant's entry is obeyed: Mina muted and freed again from
    // Olga's menu, in every window.
    ASSERT_TRUE(menuOf(olga.get(), kMina).contains("ForbidSpeek"));
    ASSERT_EQ(olga->ask("choose " + quoted("ForbidSpeek"), "chose"), "chose " + quoted("ForbidSpeek"));
    ASSERT_TRUE(inEveryTree(kMina, [](const QJsonObject& r) { return user(r)["forbid"].toBool(); }))
        << describe(kMina).toStdString();
    ASSERT_TRUE(menuOf(olga.get(), kMina).contains("UnlockSpeek"));
    ASSERT_EQ(olga->ask("choose " + quoted("UnlockSpeek"), "chose"), "chose " + quoted("UnlockSpeek"));
    ASSERT_TRUE(inEveryTree(kMina, [](const QJsonObject& r) { return !user(r)["forbid"].toBool(); }))
        << describe(kMina).toStdString();
}

TEST_F(UserPanelWindows, AMedalWornFromThePopupShowsOnTheButtonAndBesideHerLines)
{
    const auto wear = [](const QString& medal) {
        s_mina->click(in("CYnFansMedalButton"));
        const bool listed = until([&] {
            for (const QJsonValue& r : rows(s_mina, "FansMedalSelectForm"))
                if (r.toObject().value("key").toString() == medal) return true;
            return false;
        });
        return listed && s_mina->ask("press FansMedalSelectForm " + quoted(medal), "pressed") ==
                             "pressed FansMedalSelectForm";
    };
    const auto button = [] { return s_mina->text(in("CYnFansMedalButton")); };
    // Off first: the button says so, and her line carries no medal.
    ASSERT_TRUE(wear("medal:0")) << s_mina->lastLines().join('\n').toStdString();
    EXPECT_TRUE(until([&] { return button() == QStringLiteral("不佩戴"); })) << button().toStdString();
    EXPECT_TRUE(until([] { return !s_mina->visible("FansMedalSelectForm"); }));
    const QString bare = QStringLiteral("没有勋章的一句");
    s_mina->send("say " + quoted(bare));
    ASSERT_TRUE(until([&] { return medalsBeside(s_nora, bare) != "<no line>"; }));
    EXPECT_EQ(medalsBeside(s_nora, bare), QString());

    // One of her medals from this teacher's club.
    ASSERT_TRUE(wear("medal:304"));
    EXPECT_TRUE(until([&] { return button() == QStringLiteral("粉4"); })) << button().toStdString();
    const QString worn = QStringLiteral("戴上勋章的一句");
    s_mina->send("say " + quoted(worn));
    // (Read until it holds: on a machine at a load of 70 one reading of a
    // row that carried the medal came back without it.)
    for (WindowPeer* p : {s_nora, s_hank}) {
        ASSERT_TRUE(until([&] { return medalsBeside(p, worn) != "<no line>"; }));
        EXPECT_TRUE(until([&] { return medalsBeside(p, worn) == QStringLiteral("粉4"); }))
            << (p == s_nora ? "Nora's" : "Hank's") << " window: " << chatRowHtml(p, worn);
    }

    // A medal id that is not hers: the service's words in a balloon, and the
    // button keeps what she wears.
    s_mina->send("medal 9999");
    EXPECT_TRUE(s_mina->waitFor(
        [] {
            for (const QString& l : s_mina->lastLines(1 << 20))
                if (l.startsWith("shown CYnBalloonTip") && l.contains(QStringLiteral("这不是您的勋章")))
                    return true;
            return false;
        },
        20000))
        << s_mina->lastLines().join('\n').toStdString();
    EXPECT_EQ(button(), QStringLiteral("粉4"));
}

// The badge before each line says who speaks in the room: the teacher's
// lines carry the teacher's badge in a student's window, a head teacher's
// his own, a student's the student's.
TEST_F(UserPanelWindows, EachLineCarriesItsSpeakersRoomBadgeInAStudentsWindow)
{
    struct Case
    {
        WindowPeer** speaker;
        const char* line;
        const char* badge;
    };
    const Case cases[] = {
        {&s_nora, "老师说的一句", "user-role-teacher"},
        {&s_hank, "班主任说的一句", "user-role-classadmin"},
        {&s_mina, "学员说的一句", "user-role-trystudent"},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        (*c.speaker)->send("say " + quoted(line));
        ASSERT_TRUE(until([&] { return ofChatRow(s_mina, line, "1").isDouble(); })) << c.line;
        const QString badge =
            ofChatRow(s_mina, line,
                      "(function(){var b=row.querySelector('.user-role');return b?b.className:'';})()")
                .toString();
        EXPECT_TRUE(badge.split(' ').contains(QString::fromLatin1(c.badge)))
            << c.line << ": " << badge.toStdString() << "\n"
            << chatRowHtml(s_mina, line);
    }
}

// A forced popup of another course is dropped while she is in a managed
// course (this one); once she has left it, the popup takes her into the
// course it announces.
TEST_F(UserPanelWindows, AForcedPopupTakesHerIntoTheCourseItAnnounces)
{
    ASSERT_TRUE(inEveryTree(kMina, present));
    const QByteArray push =
        QStringLiteral(R"({"event":"message","user":%1,"payload":{"type":"live","channelId":%2,)"
                       R"("courseName":"周末公开课","subject":"周末","summary":"来上课","imageUrl":"",)"
                       R"("url":"","force":1}})")
            .arg(kMina)
            .arg(kOtherCourse)
            .toUtf8();
    const auto sendPush = [&] { return livemgr::http("POST", "/_test/message/push", push).second; };
    QByteArray sent = sendPush();
    ASSERT_TRUE(sent.contains("\"sent\":1")) << sent.toStdString();
    // (Her log says so among her lines.)
    EXPECT_TRUE(s_mina->waitFor(
        [] { return !s_mina->lines().filter("is dropped: a managed course is open").isEmpty(); }, 20000))
        << s_mina->lastLines().join('\n').toStdString();
    EXPECT_FALSE(s_mina->hasLine("shown CYnLivePopup"));

    s_mina->send("leave");
    ASSERT_TRUE(s_mina->waitFor([] { return s_mina->hasLine("left"); }));
    EXPECT_TRUE(until([] { return member(s_nora, kMina).isEmpty() && member(s_hank, kMina).isEmpty(); }))
        << describe(kMina).toStdString();
    sent = sendPush();
    ASSERT_TRUE(sent.contains("\"sent\":1")) << sent.toStdString();
    // A rocket (the big one over her window, the small one when it is
    // covered) counts down and enters by itself: her live window shows the
    // announced course.
    EXPECT_TRUE(s_mina->waitFor([] { return s_mina->hasLine("shown CYnLivePopup"); }, 20000))
        << s_mina->lastLines().join('\n').toStdString();
    EXPECT_TRUE(until([] {
        return s_mina->ask("windows", "windows").contains(QStringLiteral("\"title\":\"周末公开课"));
    })) << s_mina->lastLines().join('\n').toStdString();
}

}  // namespace

namespace {

// Enters the public channel's room by its room number (once the peer's
// lists hold the channel) and waits for the room's title to name it.
bool enterChannel(WindowPeer& p, int roomNumber, const QString& name)
{
    if (!p.enter(roomNumber)) return false;
    return p.waitFor(
        [&] {
            for (const QJsonObject& e : p.events(eLiveEventRoomTitle))
                if (e.value("text").toString().startsWith(name)) return true;
            return false;
        },
        60000);
}

}  // namespace

// A public channel's room gives the floor to the same people as a course's:
// its teacher moderates; a member of the channel is a student there, with
// no speech entries on anybody and no notice editor.
TEST(ChannelWindows, AMemberOfAChannelGetsNoneOfTheFloorsEntries)
{
    ASSERT_TRUE(livemgr::service().isRunning());
    constexpr int kChannelRoom = 8001;  // the channel 501: Bob teaches, alice is a member
    constexpr int kAlice = 10001;
    constexpr int kBob = 10002;
    const QString name = QStringLiteral("公共频道一");
    livemgr::http("POST", "/_test/chat/reset");
    WindowPeer bob(kBob), alice(kAlice);
    for (WindowPeer* p : {&bob, &alice})
        ASSERT_TRUE(enterChannel(*p, kChannelRoom, name)) << p->lastLines().join('\n').toStdString();
    const QStringList floor = {"UpMicphone", "DownMicphone", "ForbidSpeek", "UnlockSpeek"};
    const auto speech = [&](WindowPeer& viewer, int uid) {
        QStringList shown;
        for (const QString& e : menuOf(&viewer, uid))
            if (floor.contains(e)) shown << e;
        shown.sort();
        return shown;
    };
    // Both windows list both, once the room's online list has reached them
    // (a busy machine takes its time).
    for (WindowPeer* p : {&bob, &alice})
        for (int uid : {kBob, kAlice})
            ASSERT_TRUE(until([&] { return !member(p, uid).isEmpty(); }, 90000)) << uid;
    EXPECT_EQ(speech(alice, kBob), QStringList());
    EXPECT_EQ(speech(alice, kAlice), QStringList());
    EXPECT_EQ(speech(bob, kAlice), (QStringList{"ForbidSpeek", "UpMicphone"}));
    EXPECT_FALSE(alice.visible(in("buttonNotice")));
}

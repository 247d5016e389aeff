// The service's vote pages in the vote window, offscreen, against the
// stand-in: what the pages ask of the program (a new vote window, a refresh
// of the list) is recorded from the window's signals; the pages' rules are
// read back from their DOM. Hostile titles stay text and call nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebPage>

#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnVoteForm.h"
#include "YnWebSession.h"
#include "YnWebView.h"

namespace {

// The teacher's start form is shown. While the page is still being parsed
// the form may not exist yet, and "not hidden" alone would then hold.
const char* const kStartFormShown = "$('#start-form').length === 1 && !$('#start-form').prop('hidden')";

constexpr int kBob = 10002;    // teacher of 3021
constexpr int kAlice = 10001;  // student of 3021
constexpr int kCarol = 10003;

lctest::ServiceProcess& service()
{
    static auto* s = new lctest::ServiceProcess();
    return *s;
}

QByteArray call(const QByteArray& method, const QString& path, const QByteArray& body = {},
                QByteArray* setCookie = nullptr)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(service().httpUrl() + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (setCookie) *setCookie = reply->rawHeader("Set-Cookie");
    const QByteArray out = reply->readAll();
    reply->deleteLater();
    return out;
}

QString tokenOf(int uid)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(service().httpUrl() + "/v2/session"));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply* reply = nam.post(req, QByteArray("uid=") + QByteArray::number(uid));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString cookie = QString::fromLatin1(reply->rawHeader("Set-Cookie"));
    reply->deleteLater();
    const int at = cookie.indexOf("__ynkn__=");
    return at < 0 ? QString() : cookie.mid(at + 9).section(';', 0, 0);
}

// A vote window signed in as `uid`, with what its page asked recorded.
struct Window
{
    // The page may close (and so delete) its window.
    QPointer<CYnVoteForm> form{new CYnVoteForm()};
    QSignalSpy opened{form, &CYnVoteForm::signalOpenNewWebForm};
    QSignalSpy refreshed{form, &CYnVoteForm::signalRefreshNewList};

    explicit Window(int uid)
    {
        // Kept when its page closes it (a start does), so that it can load
        // the next page.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        const QString token = tokenOf(uid);
        setWebSessionProvider([token] { return CYnWebSessionInfo{true, token}; });
    }
    ~Window() { delete form.data(); }
    bool load(const QString& path)
    {
        QSignalSpy done(form->webView(), &QWebView::loadFinished);
        form->loadUrl(service().httpUrl() + path, true);
        return lctest::pumpUntil([&] { return !done.isEmpty(); }, 15000) && done.last().at(0).toBool();
    }
    QVariant js(const QString& script)
    {
        return form->webView()->page()->mainFrame()->evaluateJavaScript(script);
    }
    bool until(const QString& script, int ms = 8000)
    {
        return lctest::pumpUntil([&] { return js(script).toBool(); }, ms);
    }
    QString text(const QString& selector) { return js(QString("$('%1').text()").arg(selector)).toString(); }
};

class VotePages : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
    }
    void SetUp() override { setWebServiceHosts({QString("127.0.0.1:%1").arg(service().port())}); }
    void TearDown() override
    {
        setWebServiceHosts({});
        setWebSessionProvider(nullptr);
    }

    // The teacher's list page starts a vote; returns its id.
    int startVote(Window& w, const QString& title, const QStringList& options, int minutes = 5)
    {
        if (!w.load("/vote/vote-list.html?res_id=3021")) return 0;
        if (!w.until(kStartFormShown)) return 0;
        w.js(QString("$('#start-title').val(%1)").arg(jsString(title)));
        for (int i = 2; i < options.size(); ++i) w.js("$('#add-option').click()");
        for (int i = 0; i < options.size(); ++i)
            w.js(QString("$('.start-option').eq(%1).val(%2)").arg(i).arg(jsString(options[i])));
        w.js(QString("$('#start-minutes').val(%1)").arg(minutes));
        const int before = w.opened.count();
        w.js("$('#start-form').submit()");
        if (!lctest::pumpUntil([&] { return w.opened.count() > before || !w.text("#message").isEmpty(); },
                               8000))
            return 0;
        if (w.opened.count() == before) return 0;
        const QString url = w.opened.last().at(0).toString();
        return url.section("id=", 1).toInt();
    }
    static QString jsString(const QString& s)
    {
        QString out = "'";
        for (QChar c : s) {
            if (c == '\\' || c == '\'') out += '\\';
            if (c == QChar(0x2028)) {
                out += "\\u2028";
                continue;
            }
            out += c;
        }
        return out + "'";
    }
};

}  // namespace

TEST_F(VotePages, TeacherStartsStudentAnswersOnceThenResults)
{
    Window teacher(kBob);
    teacher.form->show();
    const int id = startVote(teacher, "Lunch?", {"rice", "noodles", "soup"});
    ASSERT_GT(id, 0) << teacher.text("#message").toStdString();
    // The page asked for the new vote's window, on the service's own
    // address, and closed its own: the vote is shown in one window.
    EXPECT_EQ(teacher.opened.last().at(0).toString(),
              QString("%1/vote/vote.html?id=%2").arg(service().httpUrl()).arg(id));
    EXPECT_TRUE(lctest::pumpUntil([&] { return !teacher.form->isVisible(); }, 5000));

    Window student(kAlice);
    ASSERT_TRUE(student.load(QString("/vote/vote.html?id=%1").arg(id)));
    ASSERT_TRUE(student.until("$('#vote-options li').length === 3"));
    EXPECT_EQ(student.text("#vote-title"), "Lunch?");
    EXPECT_TRUE(student.js("$('#vote-results').prop('hidden')").toBool());
    EXPECT_FALSE(student.js("$('#answer-form').prop('hidden')").toBool());
    student.js("chooseOption(1)");
    ASSERT_TRUE(student.until("$('#vote-results li').length === 3"));
    EXPECT_EQ(student.refreshed.count(), 1);
    EXPECT_TRUE(student.js("$('#answer-form').prop('hidden')").toBool());
    EXPECT_EQ(student.text("#vote-results li.mine .result-text"), "noodles");
    EXPECT_EQ(student.text("#vote-total"), QString::fromUtf8("共1人投票"));

    // A second answer (forced past the hidden form) is refused with the
    // service's words.
    student.js("$('#answer-form').prop('hidden', false); chooseOption(0)");
    ASSERT_TRUE(student.until("$('#message').text().length > 0"));
    EXPECT_EQ(student.text("#message"), QString::fromUtf8("您已经投过票了"));
    EXPECT_EQ(student.refreshed.count(), 1);
}

TEST_F(VotePages, StudentsGetNoStartFormAndTheServiceRefusesTheirStart)
{
    Window student(kCarol);
    ASSERT_TRUE(student.load("/vote/vote-list.html?res_id=3021"));
    ASSERT_TRUE(student.until("$('#poll-list li').length > 0"));
    EXPECT_TRUE(student.js("$('#start-form').prop('hidden')").toBool());
    // Forced open, the start is the service's to refuse.
    student.js(
        "$('#start-form').prop('hidden', false); $('#start-title').val('mine');"
        "$('.start-option').eq(0).val('a'); $('.start-option').eq(1).val('b'); $('#start-form').submit()");
    ASSERT_TRUE(student.until("$('#message').text().length > 0"));
    EXPECT_EQ(student.text("#message"), QString::fromUtf8("只有本课程的老师可以发起投票"));
    EXPECT_EQ(student.opened.count(), 0);

    // A click on a vote of the list asks for its window.
    student.js("$('#poll-list li.poll').first().click()");
    ASSERT_EQ(student.opened.count(), 1);
    EXPECT_TRUE(student.opened.last().at(0).toString().contains("/vote/vote.html?id="));
}

TEST_F(VotePages, StartFormRulesAndTheProgramsRefresh)
{
    Window teacher(kBob);
    ASSERT_TRUE(teacher.load("/vote/vote-list.html?res_id=3021"));
    ASSERT_TRUE(teacher.until(kStartFormShown));
    // 2 to 6 options, 1 to 60 minutes, a title of at most 100 characters.
    EXPECT_EQ(teacher.js("$('.start-option').length").toInt(), 2);
    EXPECT_TRUE(teacher.js("$('#remove-option').prop('disabled')").toBool());
    for (int i = 0; i < 6; ++i) teacher.js("$('#add-option').click()");
    EXPECT_EQ(teacher.js("$('.start-option').length").toInt(), 6);
    EXPECT_TRUE(teacher.js("$('#add-option').prop('disabled')").toBool());
    EXPECT_EQ(teacher.js("$('#start-minutes option').length").toInt(), 60);
    EXPECT_EQ(teacher.js("$('#start-title').attr('maxlength')").toString(), "100");
    // Empty options never reach the service.
    teacher.js("$('#start-title').val('t'); $('#start-form').submit()");
    EXPECT_EQ(teacher.text("#message"), QString::fromUtf8("请填写每个选项"));

    // The program's reload goes through the page's refreshNewList with a
    // JSON-quoted argument.
    teacher.js("window.__got = null; window.refreshNewList = function (x) { window.__got = x; };");
    teacher.form->reloadList();
    EXPECT_EQ(teacher.js("window.__got").toString(), "");
    EXPECT_TRUE(teacher.js("window.__got !== null").toBool());
}

TEST_F(VotePages, HostileTitlesAndOptionsStayTextAndCallNothing)
{
    // Options are at most 50 characters.
    const QString kHostileOption = "<img src=x onerror=myGUIObject.refreshNewList()>";
    const QStringList hostile = {"<script>myGUIObject.refreshNewList()</script>",
                                 "<img src=x onerror=myGUIObject.openNewWebForm('http://evil/')>",
                                 "'",
                                 "\\",
                                 QString("a") + QChar(0x2028) + "b",
                                 "javascript:alert(1)"};
    Window teacher(kBob);
    int lastId = 0;
    for (const QString& title : hostile) {
        const int id = startVote(teacher, title, {kHostileOption, hostile[0]});
        ASSERT_GT(id, 0) << title.toStdString() << teacher.text("#message").toStdString();
        lastId = id;
    }
    // The list shows each title as typed; nothing was called beyond the
    // page's own calls per start.
    ASSERT_TRUE(teacher.load("/vote/vote-list.html?res_id=3021"));
    ASSERT_TRUE(teacher.until("$('#poll-list li.poll').length >= 6"));
    const int opened = teacher.opened.count();
    const int refreshed = teacher.refreshed.count();
    lctest::pumpFor(300);
    EXPECT_EQ(teacher.opened.count(), opened);
    EXPECT_EQ(teacher.refreshed.count(), refreshed);
    const QString titles =
        teacher.js("$('#poll-list .poll-title').map(function(){return $(this).text();}).get().join('|')")
            .toString();
    for (const QString& t : hostile) EXPECT_TRUE(titles.contains(t)) << t.toStdString();
    EXPECT_EQ(teacher.js("$('#poll-list img, #poll-list script').length").toInt(), 0);

    Window student(kAlice);
    ASSERT_TRUE(student.load(QString("/vote/vote.html?id=%1").arg(lastId)));
    ASSERT_TRUE(student.until("$('#vote-options li').length === 2"));
    EXPECT_EQ(student.text("#vote-options li:first label"), kHostileOption);
    EXPECT_EQ(student.js("$('img, body script').length").toInt(), 0);
    lctest::pumpFor(200);
    EXPECT_EQ(student.opened.count(), 0);
    EXPECT_EQ(student.refreshed.count(), 0);
}

TEST_F(VotePages, OnlyServicePagesGetTheCookieAndTheBridge)
{
    // The stand-in, but not as a service host of the program.
    setWebServiceHosts({"127.0.0.1:1"});
    Window w(kAlice);
    QSignalSpy done(w.form->webView(), &QWebView::loadFinished);
    w.form->loadUrl(service().httpUrl() + "/vote/vote.html?id=71", true);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !done.isEmpty(); }, 15000));
    EXPECT_FALSE(w.form->isBridgeAttached());
    // Without the session the page only learns it must sign in.
    ASSERT_TRUE(w.until("$('#message').text().length > 0"));
    EXPECT_EQ(w.text("#message"), QString::fromUtf8("请先登录"));

    setWebServiceHosts({QString("127.0.0.1:%1").arg(service().port())});
    ASSERT_TRUE(w.load("/vote/vote.html?id=71"));
    EXPECT_TRUE(w.form->isBridgeAttached());
    ASSERT_TRUE(w.until("$('#vote-title').text().length > 0"));
    EXPECT_EQ(w.form->size(), QSize(600, 400));
}

TEST_F(VotePages, TheFramelessWindowShowsItsFieldsAndThePageClosesIt)
{
    Window teacher(kBob);
    teacher.form->show();
    ASSERT_TRUE(teacher.load("/vote/vote-list.html?res_id=3021"));
    ASSERT_TRUE(teacher.until(kStartFormShown));
    lctest::pumpFor(200);
    QImage shot(teacher.form->webView()->size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter painter(&shot);
        teacher.form->webView()->render(&painter);
    }
    const QString dir = lctest::binaryDir() + "/test-shots";
    QDir().mkpath(dir);
    shot.save(dir + "/vote_start_form.png");
    // Each field of the start form has an edge one can see on the white
    // page: a field drawn without one cannot be found to type in.
    for (const char* field :
         {"#start-title", ".start-option:eq(0)", ".start-option:eq(1)", "#start-minutes"}) {
        const QJsonObject r =
            QJsonDocument::fromJson(
                teacher.js(QString("JSON.stringify($('%1')[0].getBoundingClientRect())").arg(field))
                    .toString()
                    .toUtf8())
                .object();
        const int left = qRound(r.value("left").toDouble()), top = qRound(r.value("top").toDouble());
        const int width = qRound(r.value("width").toDouble()), height = qRound(r.value("height").toDouble());
        ASSERT_GT(width, 20) << field;
        ASSERT_GT(height, 8) << field;
        int edge = 0;
        // A native box may draw its frame a pixel or two inside its box.
        const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 235; };
        for (int x = left + 4; x < left + width - 4; ++x)
            for (int d = 0; d < 3; ++d)
                if (dark(x, top + d) || dark(x, top + height - 1 - d)) {
                    ++edge;
                    break;
                }
        EXPECT_GT(edge, (width - 8) / 2) << field << " has no visible edge";
    }

    // Its close button closes the window through the page's bridge.
    ASSERT_TRUE(teacher.js("$('#close-window').is(':visible')").toBool());
    teacher.js("$('#close-window').click()");
    EXPECT_TRUE(lctest::pumpUntil([&] { return !teacher.form || !teacher.form->isVisible(); }, 5000));

    // A vote's own page closes its window alike.
    Window student(kAlice);
    student.form->show();
    ASSERT_TRUE(student.load("/vote/vote.html?id=71"));
    ASSERT_TRUE(student.until("$('#vote-title').text().length > 0"));
    student.js("$('#close-window').click()");
    EXPECT_TRUE(lctest::pumpUntil([&] { return !student.form || !student.form->isVisible(); }, 5000));
}

TEST_F(VotePages, TheTeachersOpenVoteFollowsTheAnswers)
{
    Window teacher(kBob);
    const int id = startVote(teacher, "Tea?", {"green", "black"});
    ASSERT_GT(id, 0) << teacher.text("#message").toStdString();
    ASSERT_TRUE(teacher.load(QString("/vote/vote.html?id=%1").arg(id)));
    ASSERT_TRUE(teacher.until("$('#vote-total').text() === '共0人投票'"));

    // A student answers in a window of her own; the teacher's page, told
    // nothing, shows the new count by itself.
    Window student(kAlice);
    ASSERT_TRUE(student.load(QString("/vote/vote.html?id=%1").arg(id)));
    ASSERT_TRUE(student.until("$('#vote-options li').length === 2"));
    student.js("chooseOption(1)");
    ASSERT_TRUE(student.until("$('#vote-results li').length === 2"));
    EXPECT_TRUE(teacher.until("$('#vote-total').text() === '共1人投票'", 20000))
        << teacher.text("#vote-total").toStdString();
    EXPECT_EQ(teacher.text("#vote-results li:eq(1) .result-count"), QString::fromUtf8(" 1票 (100%)"));
}

// A vote that has ended is not offered as open, and a vote the service does
// not take tells the user why: the seeded vote ended before the service
// started; a running vote ends while a student's page still offers it, she
// answers (twice), and reads the refusal and the vote as it now stands.
TEST_F(VotePages, AnEndedVoteIsNotOfferedAndARefusedAnswerSaysWhy)
{
    const char* const ended = "$('#vote-state').text() === '投票已结束' && $('#answer-form').prop('hidden')";
    Window seeded(kAlice);
    ASSERT_TRUE(seeded.load("/vote/vote.html?id=71"));
    ASSERT_TRUE(seeded.until("$('#vote-title').text().length > 0"));
    EXPECT_TRUE(seeded.until(ended)) << seeded.text("#vote-state").toStdString();
    EXPECT_EQ(seeded.text("#vote-total"), QString::fromUtf8("共1人投票"));

    Window teacher(kBob);
    const int id = startVote(teacher, "Ends?", {"yes", "no"});
    ASSERT_GT(id, 0) << teacher.text("#message").toStdString();
    Window student(kCarol);
    ASSERT_TRUE(student.load(QString("/vote/vote.html?id=%1").arg(id)));
    ASSERT_TRUE(student.until("$('#vote-options li').length === 2"));
    EXPECT_EQ(student.text("#vote-state"), QString::fromUtf8("投票进行中"));
    ASSERT_FALSE(student.js("$('#answer-form').prop('hidden')").toBool());

    const QByteArray reply = call("POST", "/_test/vote/end", QString("{\"poll_id\": %1}").arg(id).toUtf8());
    ASSERT_TRUE(reply.contains("\"ended\":true")) << reply.toStdString();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        student.js("$('#message').text('')");
        student.js("chooseOption(0)");
        EXPECT_TRUE(student.until("$('#message').text() === '投票已结束'"))
            << student.text("#message").toStdString();
        EXPECT_TRUE(student.until(ended)) << student.text("#vote-state").toStdString();
        EXPECT_EQ(student.text("#message"), QString::fromUtf8("投票已结束")) << "the reason stays in sight";
    }
    // The answer was not taken.
    EXPECT_TRUE(student.until("$('#vote-total').text() === '共0人投票'"))
        << student.text("#vote-total").toStdString();
}

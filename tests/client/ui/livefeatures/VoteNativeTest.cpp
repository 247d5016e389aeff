// The vote button's countdown and the vote list popup, driven directly: the
// button's clock is injected and its tick called by hand; the list's slice
// timer is called by hand. Then the live window's vote windows as the list's
// rows, its refreshes and the button's time-out ask for them.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

#include "IYnLiveFormFeatures.h"
#include "TestEnv.h"
#include "YnLabel.h"
#include "YnLiveApiRecords.h"
#include "YnLiveEventType.h"
#include "YnLiveFeatures.h"
#include "YnLiveForm.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormUi.h"
#include "YnVoteButton.h"
#include "YnVoteListForm.h"

namespace {

std::shared_ptr<YnLiveVoteMsg> vote(int id, bool on, std::int64_t endTime = 0,
                                    const std::wstring& title = L"", bool voted = false)
{
    auto v = std::make_shared<YnLiveVoteMsg>();
    v->type = eLiveEventVote;
    v->pollId = id;
    v->isOnPoll = on ? 1 : 0;
    v->userHasPoll = voted ? 1 : 0;
    v->endTime = endTime;
    v->title = title.empty() ? L"vote " + std::to_wstring(id) : title;
    return v;
}

std::shared_ptr<YnLiveVoteListMsg> list(const std::vector<std::shared_ptr<YnLiveVoteMsg>>& votes)
{
    auto l = std::make_shared<YnLiveVoteListMsg>();
    l->type = eLiveEventVoteList;
    l->items = votes;
    return l;
}

struct Clocked
{
    std::int64_t now = 1700000000;
    CYnVoteButton button;
    QSignalSpy timeOut{&button, &CYnVoteButton::signalVoteTimeOut};
    Clocked()
    {
        button.setClock([this] { return now; });
    }
    QString label() const { return button.labelTimer()->text(); }
};

}  // namespace

TEST(VoteButton, CountdownTextOfRemainingSeconds)
{
    const std::vector<std::pair<std::int64_t, QString>> cases = {
        {3725, "01:02:05"}, {59, "00:00:59"}, {0, "00:00:00"}, {360000, "100:00:00"}, {86399, "23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(CYnVoteButton::countdownText(c.first), c.second) << c.first;
}

TEST(VoteButton, CountsDownToTheEndOnce)
{
    Clocked t;
    t.button.setVote(vote(7, true, t.now + 3725));
    EXPECT_EQ(t.label(), "01:02:05");
    EXPECT_TRUE(t.button.timer()->isActive());
    EXPECT_EQ(t.button.timer()->interval(), 500);
    EXPECT_EQ(t.button.property("QtPropertyId").toInt(), 7);

    t.now += 3725 - 59;
    t.button.updateCountdown();
    EXPECT_EQ(t.label(), "00:00:59");
    t.now += 59;
    t.button.updateCountdown();
    EXPECT_EQ(t.label(), "00:00:00");
    EXPECT_EQ(t.timeOut.count(), 0);
    t.now += 1;
    t.button.updateCountdown();
    EXPECT_EQ(t.timeOut.count(), 1);
    EXPECT_EQ(t.label(), QString::fromUtf8("已结束"));
    EXPECT_FALSE(t.button.timer()->isActive());
    EXPECT_EQ(t.button.remainingSeconds(), 0);
    // The id stays for the window's refresh of that vote's page.
    EXPECT_EQ(t.button.property("QtPropertyId").toInt(), 7);
}

TEST(VoteButton, RecordsThatChangeNothingOrEndIt)
{
    Clocked t;
    // Not a vote record: ignored.
    t.button.setVote(std::make_shared<_YnBase>());
    EXPECT_EQ(t.label(), "");
    // Not running: ended, even when nothing ran before.
    t.button.setVote(vote(3, false));
    EXPECT_EQ(t.label(), QString::fromUtf8("已结束"));

    t.button.setVote(vote(4, true, t.now + 100));
    EXPECT_EQ(t.label(), "00:01:40");
    // A running vote whose end has passed leaves the button as it was.
    t.button.setVote(vote(5, true, t.now - 1));
    EXPECT_EQ(t.label(), "00:01:40");
    EXPECT_TRUE(t.button.timer()->isActive());
    EXPECT_EQ(t.button.property("QtPropertyId").toInt(), 4);
    // A new running vote restarts from its own record.
    t.button.setVote(vote(6, true, t.now + 10));
    EXPECT_EQ(t.label(), "00:00:10");
    EXPECT_EQ(t.button.property("QtPropertyId").toInt(), 6);

    t.button.stopCountdown(false);
    EXPECT_EQ(t.label(), "");
    EXPECT_FALSE(t.button.timer()->isActive());
    EXPECT_EQ(t.button.property("QtPropertyId").toInt(), 6);
    EXPECT_EQ(t.timeOut.count(), 0);
}

TEST(VoteButton, EndTimesPast2038CountDownRight)
{
    Clocked t;
    t.now = 4102444800LL;  // 2100-01-01
    t.button.setVote(vote(9, true, t.now + 3725));
    EXPECT_EQ(t.label(), "01:02:05");
    t.now += 3726;
    t.button.updateCountdown();
    EXPECT_EQ(t.timeOut.count(), 1);
}

// ---------------------------------------------------------------------------

namespace {

struct Popup
{
    CYnVoteListForm form;
    CYnVoteListView* view = form.voteView();
    QSignalSpy counts{view, &CYnVoteListView::signalMemberCount};
    QSignalSpy clicked{&form, &CYnVoteListForm::signalItemClicked};
    QSignalSpy refresh{&form, &CYnVoteListForm::signalItemRefresh};

    // The vote rows as shown, top to bottom.
    std::vector<int> shownIds() const
    {
        std::vector<int> ids;
        QAbstractItemModel* m = view->model();
        if (m->rowCount() == 0) return ids;
        const QModelIndex header = m->index(0, 0);
        for (int r = 0; r < m->rowCount(header); ++r)
            ids.push_back(m->index(r, 0, header).data(VoteIdRole).toInt());
        return ids;
    }
    int lastCount() const { return counts.isEmpty() ? -1 : counts.last().at(0).toInt(); }
};

std::vector<std::shared_ptr<YnLiveVoteMsg>> many(int n, int from = 1)
{
    std::vector<std::shared_ptr<YnLiveVoteMsg>> v;
    for (int i = 0; i < n; ++i) v.push_back(vote(from + i, false));
    return v;
}

}  // namespace

// In the room the control bar's style sheet draws the button: it keeps its
// own size there, so the whole countdown can be read, in the bar's colour.
TEST(VoteButton, InTheControlBarItKeepsItsSizeAndShowsTheWholeCountdown)
{
    ynInstallLiveVotes();
    CYnLiveFormContrl bar(nullptr, nullptr);
    bar.resize(800, 52);
    bar.setItemRoomKind(1);
    bar.show();
    auto* button = dynamic_cast<CYnVoteButton*>(bar.voteButton());
    ASSERT_NE(button, nullptr);
    std::int64_t now = 1700000000;
    button->setClock([&] { return now; });
    button->setVote(vote(5, true, now + 4 * 60 + 59));
    lctest::pumpFor(100);
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->size(), QSize(64, 52));
    CYnLabel* label = button->labelTimer();
    EXPECT_EQ(label->text(), "00:04:59");
    EXPECT_TRUE(button->rect().contains(QRect(label->mapTo(button, QPoint(0, 0)), label->size())));
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor("#ffdb86"));
    EXPECT_EQ(label->font().pixelSize(), 12);
    const QString dir = lctest::binaryDir() + "/test-shots";
    QDir().mkpath(dir);
    bar.grab().save(dir + "/vote_button_in_bar.png");
}

TEST(VoteList, PopupShape)
{
    Popup p;
    EXPECT_EQ(p.form.size(), QSize(334, 274));
    EXPECT_EQ(p.view->objectName(), "CYnVoteListFormView");
    EXPECT_TRUE(p.form.windowFlags() & Qt::Tool);
    EXPECT_TRUE(p.view->isHeaderHidden());
    EXPECT_TRUE(p.view->isSortingEnabled());
    // A picture of the popup with an ended and a running vote, for the eye.
    p.form.handleVoteEvent(
        list({vote(1, false, 0, L"昨天的作业难吗"), vote(2, true, 0, L"今天讲得太快了吗")}));
    p.form.show();
    lctest::pumpFor(50);
    const QString dir = lctest::binaryDir() + "/test-shots";
    QDir().mkpath(dir);
    EXPECT_TRUE(p.form.grab().save(dir + "/vote_list_popup.png"));
}

TEST(VoteList, EmptyListShowsOnePlaceholderThatClicksMinusOne)
{
    Popup p;
    p.form.handleVoteEvent(list({}));
    EXPECT_EQ(p.shownIds(), std::vector<int>{-1});
    EXPECT_EQ(p.lastCount(), 1);
    const QModelIndex header = p.view->model()->index(0, 0);
    const QModelIndex row = p.view->model()->index(0, 0, header);
    EXPECT_EQ(row.data().toString(), QString::fromUtf8("暂无投票"));
    EXPECT_EQ(row.data(KindRole).toInt(), 2);
    // The placeholder fills the list.
    p.form.show();
    EXPECT_EQ(p.view->itemDelegate()->sizeHint(QStyleOptionViewItem(), row), p.view->size());
    Q_EMIT p.view->signalItemClicked(row);
    ASSERT_EQ(p.clicked.count(), 1);
    EXPECT_EQ(p.clicked.last().at(0).toInt(), -1);
}

// A list that could not be loaded says so where it would read "no vote";
// votes already shown stay; the next list that comes replaces the notice.
TEST(VoteList, AFailedListSaysSoNeverNoVote)
{
    auto failed = [] {
        auto l = list({});
        l->code = 503;
        l->text = L"请求失败";
        return l;
    };
    const QString notice = QString::fromUtf8("投票列表加载失败，请稍后重试");
    auto rowText = [](Popup& p) {
        const QModelIndex header = p.view->model()->index(0, 0);
        return p.view->model()->index(0, 0, header).data().toString();
    };
    {
        Popup p;
        p.form.handleVoteEvent(failed());
        EXPECT_EQ(p.shownIds(), std::vector<int>{-1});
        EXPECT_EQ(rowText(p), notice);
        // Asked again (the popup opened once more), failed again: one notice.
        p.form.handleVoteEvent(failed());
        EXPECT_EQ(p.shownIds(), std::vector<int>{-1});
        // The list comes: the notice goes.
        p.form.handleVoteEvent(list({vote(4, true)}));
        EXPECT_EQ(p.shownIds(), std::vector<int>{4});
    }
    {
        Popup p;
        p.form.handleVoteEvent(list({vote(1, false), vote(2, true)}));
        p.form.handleVoteEvent(failed());
        EXPECT_EQ(p.view->voteCount(), 2) << "the votes shown are not taken away";
        EXPECT_NE(rowText(p), notice);
    }
    {
        // An empty list that came is the truth.
        Popup p;
        p.form.handleVoteEvent(failed());
        p.form.handleVoteEvent(list({}));
        EXPECT_EQ(rowText(p), QString::fromUtf8("暂无投票"));
    }
}

TEST(VoteList, ThousandVotesArriveFourHundredATick)
{
    Popup p;
    p.form.handleVoteEvent(list(many(1000)));
    EXPECT_EQ(p.view->voteCount(), 0);
    EXPECT_TRUE(p.view->refreshTimer()->isActive());
    EXPECT_EQ(p.view->refreshTimer()->interval(), 1000);
    for (int expected : {400, 800, 1000, 1000}) {
        p.view->onRefreshTimer();
        EXPECT_EQ(p.view->voteCount(), expected);
        EXPECT_EQ(p.lastCount(), expected);
        EXPECT_TRUE(p.view->isPaintEnabled());
    }
    // Arrival order is kept among ended votes.
    const auto ids = p.shownIds();
    ASSERT_EQ(ids.size(), 1000u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 1000);
}

TEST(VoteList, ANewListOrAClearDropsWhatIsQueued)
{
    Popup p;
    p.form.handleVoteEvent(list(many(1000)));
    p.view->onRefreshTimer();
    p.form.handleVoteEvent(list(many(10, 5000)));
    EXPECT_EQ(p.view->voteCount(), 10);
    EXPECT_EQ(p.view->queuedBatches(), 0u);
    p.view->onRefreshTimer();
    EXPECT_EQ(p.view->voteCount(), 10);

    p.form.handleVoteEvent(list(many(900)));
    p.form.clearList();
    EXPECT_EQ(p.lastCount(), 0);
    EXPECT_EQ(p.view->queuedBatches(), 0u);
    EXPECT_FALSE(p.view->refreshTimer()->isActive());
    p.view->onRefreshTimer();
    EXPECT_EQ(p.view->voteCount(), 0);
}

TEST(VoteList, RunningVotesFirstDuplicatesOnce)
{
    Popup p;
    p.form.handleVoteEvent(
        list({vote(1, false), vote(2, true), vote(3, false), vote(2, false), vote(4, true)}));
    EXPECT_EQ(p.shownIds(), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(p.lastCount(), 4);
}

TEST(VoteList, AVoteEventOpensOrRefreshesItsPage)
{
    Popup p;
    p.form.handleVoteEvent(list({vote(1, true)}));
    struct Case
    {
        bool on, voted;
        bool opens;
    };
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        p.clicked.clear();
        p.refresh.clear();
        p.form.handleVoteEvent(vote(8, c.on, 0, L"", c.voted));
        EXPECT_EQ(p.clicked.count(), c.opens ? 1 : 0);
        EXPECT_EQ(p.refresh.count(), c.opens ? 0 : 1);
        const QSignalSpy& got = c.opens ? p.clicked : p.refresh;
        if (!got.isEmpty()) EXPECT_EQ(got.last().at(0).toInt(), 8);
    }
    // The list itself does not change; other records do nothing.
    EXPECT_EQ(p.shownIds(), std::vector<int>{1});
    p.form.handleVoteEvent(std::make_shared<_YnBase>());
    auto wrong = std::make_shared<YnLiveVoteListMsg>();
    wrong->type = eLiveEventVote;
    p.form.handleVoteEvent(wrong);
    EXPECT_EQ(p.shownIds(), std::vector<int>{1});
}

TEST(VoteList, HostileTitlesAreTextAndHoverTurnsOrange)
{
    Popup p;
    const std::wstring hostile = L"<img src=x onerror=myGUIObject.openNewWebForm('x')>\u2028'\\";
    p.form.handleVoteEvent(list({vote(1, false, 0, hostile), vote(2, true, 0, L"running")}));
    const QModelIndex header = p.view->model()->index(0, 0);
    const QModelIndex ended = p.view->model()->index(1, 0, header);
    EXPECT_EQ(ended.data().toString(), QString::fromStdWString(hostile));

    // Paint one ended row plain and hovered: the hovered one is filled and
    // its text orange.
    auto render = [&](QStyle::State state) {
        QImage img(300, 42, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 42);
        option.state = state;
        p.view->itemDelegate()->paint(&painter, option, ended);
        return img;
    };
    auto countOrange = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 90 && c.green() < 160 && c.blue() < 80) ++n;
            }
        return n;
    };
    const QImage plain = render(QStyle::State_Enabled);
    const QImage hot = render(QStyle::State_Enabled | QStyle::State_MouseOver);
    EXPECT_EQ(countOrange(plain), 0);
    EXPECT_GT(countOrange(hot), 0);
    EXPECT_NE(plain.pixelColor(25, 20), hot.pixelColor(25, 20));
    // A row is never painted while a slice is applied.
    p.view->setPaintEnabled(false);
    const QImage off = render(QStyle::State_Enabled);
    EXPECT_EQ(off.pixelColor(150, 40), QColor(Qt::white));
    p.view->setPaintEnabled(true);
}

// ---------------------------------------------------------------------------
// The live window's vote windows, as its control bar's list and button ask
// for them (the program's vote parts; the windows record what they are
// asked).

namespace {

class RecordingVoteWindow : public QWidget, public IYnVoteForm
{
public:
    using QWidget::QWidget;
    void loadUrl(const QString& url, bool) override { loads.push_back(url); }
    void reload() override { ++reloads; }
    void reloadList() override {}
    std::vector<QString> loads;
    int reloads = 0;
};

struct VoteWindows
{
    VoteWindows()
    {
        ynInstallLiveVotes();
        saved = CYnLiveForm::makers().voteForm;
        CYnLiveForm::makers().voteForm = [this](QWidget* parent) -> QWidget* {
            made.push_back(new RecordingVoteWindow(parent));
            return made.back();
        };
        form = new CYnLiveForm();
        list = dynamic_cast<CYnVoteListForm*>(form->ui()->controlBar->voteListPopup());
        button = dynamic_cast<CYnVoteButton*>(form->ui()->controlBar->voteButton());
    }
    ~VoteWindows()
    {
        delete form;
        CYnLiveForm::makers().voteForm = saved;
    }
    // Clicks the list's row of a vote (-1: the "no vote" row).
    void clickRow(int id)
    {
        CYnVoteListView* view = list->voteView();
        view->onRefreshTimer();
        QAbstractItemModel* m = view->model();
        const QModelIndex header = m->index(0, 0);
        for (int r = 0; r < m->rowCount(header); ++r) {
            const QModelIndex row = m->index(r, 0, header);
            if (row.data(VoteIdRole).toInt() == id) Q_EMIT view->signalItemClicked(row);
        }
    }
    std::vector<int> reloads() const
    {
        std::vector<int> out;
        for (auto* w : made) out.push_back(w->reloads);
        return out;
    }

    std::function<QWidget*(QWidget*)> saved;
    std::vector<RecordingVoteWindow*> made;
    CYnLiveForm* form = nullptr;
    CYnVoteListForm* list = nullptr;
    CYnVoteButton* button = nullptr;
};

}  // namespace

TEST(VoteWindows, TheListsRowsOpenAVoteAndNotThePlaceholder)
{
    VoteWindows w;
    ASSERT_NE(w.list, nullptr);
    // The "no vote" row (-1) and the ids 0 and -1 open nothing.
    w.list->handleVoteEvent(list({}));
    w.clickRow(-1);
    for (int id : {0, -1}) Q_EMIT w.list->signalItemClicked(id);
    EXPECT_TRUE(w.made.empty());
    // A vote's row opens its page, with its id.
    w.list->handleVoteEvent(list({vote(7, true)}));
    w.clickRow(7);
    ASSERT_EQ(w.made.size(), 1u);
    EXPECT_EQ(w.made[0]->loads, std::vector<QString>{"?id=7"});
    EXPECT_EQ(w.made[0]->property("QtPropertyId").toInt(), 7);
    // Asked for again: the same window, loaded again.
    w.clickRow(7);
    EXPECT_EQ(w.made.size(), 1u);
    EXPECT_EQ(w.made[0]->loads.size(), 2u);
}

TEST(VoteWindows, ARefreshReloadsOnlyTheWindowsOfItsVote)
{
    VoteWindows w;
    ASSERT_NE(w.list, nullptr);
    w.list->handleVoteEvent(list({vote(7, true)}));
    w.clickRow(7);
    w.form->openVoteList();  // the list's own window has no vote id
    ASSERT_EQ(w.made.size(), 2u);
    EXPECT_FALSE(w.made[1]->property("QtPropertyId").isValid());
    const struct
    {
        int id;
        std::vector<int> reloads;  // of the vote's window, of the list's window
    } steps[] = {
        {8, {0, 0}},  // another vote: nothing
        {7, {1, 0}},  // its own: that window only
        {0, {1, 1}},  // no id: the window without one reads as 0
        {-1, {1, 1}},
    };
    for (const auto& s : steps) {
        Q_EMIT w.list->signalItemRefresh(s.id);
        EXPECT_EQ(w.reloads(), s.reloads) << s.id;
    }
}

TEST(VoteWindows, TheButtonsTimeOutReloadsTheWindowOfItsVote)
{
    VoteWindows w;
    ASSERT_NE(w.button, nullptr);
    std::int64_t now = 1700000000;
    w.button->setClock([&] { return now; });
    w.list->handleVoteEvent(list({vote(7, true), vote(9, true)}));
    w.clickRow(7);
    ASSERT_EQ(w.made.size(), 1u);
    // {the vote of the open window, another vote} running out.
    const struct
    {
        int id;
        int reloads;
    } votes[] = {{9, 0}, {7, 1}};
    for (const auto& v : votes) {
        w.button->setVote(vote(v.id, true, now + 10));
        now += 5;
        w.button->updateCountdown();
        EXPECT_EQ(w.made[0]->reloads, 0) << v.id << ": not yet";
        now += 6;
        w.button->updateCountdown();
        EXPECT_EQ(w.made[0]->reloads, v.reloads) << v.id;
    }
}

// The main window's lists against a plain Qt anchor, in one run.
//
// Ours: 5,000 contacts in 10 friend groups and 500 troops fed through the
// window's slots (which fill the contact tree, the troop tree and the search
// copy), the first paint of the 312 x 756 window on the contact page, one
// page-scroll frame, and a 4-letter name typed key by key into the search
// (filter, count, expand, paint).
//
// Anchor: a QStandardItemModel in a QTreeView with the default
// QStyledItemDelegate over the same rows (text, the avatar as decoration,
// the same row heights), in a window of the same size; for the search a
// recursive fixed-string QSortFilterProxyModel over the same tree.
//
// Building includes the event-loop turn in which the views lay their rows
// out; the first paint is the window's first picture after it. Each figure
// is the median of several runs, the two sides alternating run by run; the
// ratios are ours / anchor. Targets: build <= 5x, first paint and scroll
// frame <= 3x, keystroke <= 1.5x; exits 2 when one is missed.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "YnAvatarPaint.h"
#include "YnImRecords.h"
#include "YnMainContactTreeView.h"
#include "YnMainForm.h"
#include "YnMainFormUi.h"
#include "YnMainSearchTreeView.h"

namespace {

constexpr int kGroups = 10;
constexpr int kContacts = 5000;
constexpr int kTroops = 500;
// A run takes a tenth of a second; the window's first paint is one picture
// of about a millisecond (half of one for the anchor), whose ratio went from
// 2.3 to 3.6 between medians of seven runs of the same code.
constexpr int kRuns = 21;
const char* const kTyped = "anna";

struct Data
{
    std::vector<SharedYnImGroupPtr> groups;
    std::vector<std::vector<SharedYnUserContactPtr>> contacts;  // per group
    std::vector<SharedIMTroopPtr> troops;
};

std::wstring nameOf(int i)
{
    // A spread of names; a few hundred hold "anna" somewhere.
    static const wchar_t* const first[] = {L"anna",    L"bob",   L"carol", L"dave", L"erin",
                                           L"frank",   L"grace", L"heidi", L"ivan", L"judy",
                                           L"mallory", L"oscar", L"peggy"};
    return std::wstring(first[i % 13]) + L"_" + std::to_wstring(i) + L"同学";
}

Data makeData()
{
    Data d;
    d.contacts.resize(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        auto group = std::make_shared<_YnImGroup>();
        group->id = g == 0 ? -1 : g;
        group->name = L"分组" + std::to_wstring(g);
        d.groups.push_back(group);
    }
    for (int i = 0; i < kContacts; ++i) {
        auto c = std::make_shared<_YnUserContact>();
        c->id = 100000 + i;
        c->username = nameOf(i);
        c->online = i % 3 == 0 ? 1 : 0;
        c->roleId = i % 7 == 0 ? 7 : 0;
        c->stateFlags = (c->online ? 4 : 1) + (c->roleId == 7 ? 2 : 0);
        c->signature = L"今天也要好好学习";
        d.contacts[i % kGroups].push_back(c);
    }
    for (int i = 0; i < kTroops; ++i) {
        auto t = std::make_shared<_IMTroop>();
        t->id = 500000 + i;
        t->name = L"学习群" + std::to_wstring(i);
        t->createTime = 1500000000 + i;
        d.troops.push_back(t);
    }
    return d;
}

using lcbench::median;

double timeMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// --- ours --------------------------------------------------------------------------

struct Ours
{
    std::unique_ptr<CYnMainForm> form;

    void create()
    {
        form.reset(new CYnMainForm);
        form->resize(312, 756);
        form->ui()->buttonContact->click();
    }
    void feed(const Data& d)
    {
        form->addContactGroups(d.groups);
        for (int g = 0; g < kGroups; ++g) form->addContacts(d.groups[g]->id, d.contacts[g]);
        form->updateTroops(d.troops);
    }
    QTreeView* list() const { return form->ui()->treeviewContact; }
    void paint() { form->grab(); }
    void paintList() { list()->grab(); }
};

// --- anchor -----------------------------------------------------------------------

struct Anchor
{
    std::unique_ptr<QWidget> window;
    QStackedWidget* stack = nullptr;
    QTreeView* tree = nullptr;
    QTreeView* searchView = nullptr;
    QStandardItemModel* model = nullptr;
    QStandardItemModel* searchModel = nullptr;
    QSortFilterProxyModel* searchProxy = nullptr;
    QPixmap avatar;

    void create()
    {
        window.reset(new QWidget);
        window->resize(312, 756);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16 + 162 + 36, 16, 16 + 48);  // header, tabs and bottom bar
        stack = new QStackedWidget(window.get());
        layout->addWidget(stack);
        tree = new QTreeView;
        tree->setHeaderHidden(true);
        tree->setIndentation(0);
        stack->addWidget(tree);
        searchView = new QTreeView;
        searchView->setHeaderHidden(true);
        searchView->setIndentation(0);
        stack->addWidget(searchView);
        avatar = emptyAvatar(QSize(48, 48), true);
    }
    QStandardItem* leaf(const std::wstring& name, int height)
    {
        auto* item = new QStandardItem(QString::fromStdWString(name));
        item->setData(avatar, Qt::DecorationRole);
        item->setSizeHint(QSize(280, height));
        return item;
    }
    void feed(const Data& d)
    {
        model = new QStandardItemModel(window.get());
        searchModel = new QStandardItemModel(window.get());
        auto* contactsHeader = new QStandardItem(QStringLiteral("联系人"));
        for (int g = 0; g < kGroups; ++g) {
            auto* group = new QStandardItem(QString::fromStdWString(d.groups[g]->name));
            group->setSizeHint(QSize(280, 32));
            for (const auto& c : d.contacts[g]) {
                group->appendRow(leaf(c->username, 70));
                contactsHeader->appendRow(leaf(c->username, 36));
            }
            model->appendRow(group);
        }
        auto* troops = new QStandardItem(QStringLiteral("群"));
        auto* troopsHeader = new QStandardItem(QStringLiteral("群"));
        for (const auto& t : d.troops) {
            troops->appendRow(leaf(t->name, 54));
            troopsHeader->appendRow(leaf(t->name, 36));
        }
        model->appendRow(troops);
        searchModel->appendRow(contactsHeader);
        searchModel->appendRow(troopsHeader);
        tree->setModel(model);
        tree->expandAll();
        searchProxy = new QSortFilterProxyModel(window.get());
        searchProxy->setRecursiveFilteringEnabled(true);
        searchProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        searchProxy->setSourceModel(searchModel);
        searchProxy->setFilterFixedString(QString());
        searchView->setModel(searchProxy);
    }
    QTreeView* list() const { return tree; }
    void paint() { window->grab(); }
    void paintList() { tree->grab(); }
};

template <class Side>
void scrollPage(Side& side)
{
    QScrollBar* bar = side.list()->verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep());
    side.paint();
}

struct Figures
{
    double build = 0, first = 0, scroll = 0, key = 0, list = 0;
};

// The figures of the runs so far, one entry a run.
struct Samples
{
    std::vector<double> build, first, scroll, key, lists;
    Figures medians() const
    {
        return {median(build), median(first), median(scroll), median(key), median(lists)};
    }
};

// One run of ours, added to `samples`.
void measureOurs(const Data& d, Samples& samples)
{
    auto& build = samples.build;
    auto& first = samples.first;
    auto& scroll = samples.scroll;
    auto& key = samples.key;
    auto& lists = samples.lists;
    {
        Ours o;
        o.create();
        o.form->show();
        QApplication::processEvents();
        build.push_back(timeMs([&] {
            o.feed(d);
            QApplication::processEvents();  // the views' delayed layout
        }));
        first.push_back(timeMs([&] { o.paint(); }));
        scroll.push_back(timeMs([&] { scrollPage(o); }));
        lists.push_back(timeMs([&] { o.paintList(); }));
        o.form->enterSearchMode();
        o.form->grab();
        double typed = 0;
        QString text;
        for (const char* c = kTyped; *c; ++c) {
            text += QChar(*c);
            typed += timeMs([&] {
                o.form->filterSearch(text);
                o.form->grab();
            });
        }
        key.push_back(typed / 4);
    }
}

// One run of the anchor, added to `samples`.
void measureAnchor(const Data& d, Samples& samples)
{
    auto& build = samples.build;
    auto& first = samples.first;
    auto& scroll = samples.scroll;
    auto& key = samples.key;
    auto& lists = samples.lists;
    {
        Anchor a;
        a.create();
        a.window->show();
        QApplication::processEvents();
        build.push_back(timeMs([&] {
            a.feed(d);
            QApplication::processEvents();
        }));
        first.push_back(timeMs([&] { a.paint(); }));
        scroll.push_back(timeMs([&] { scrollPage(a); }));
        lists.push_back(timeMs([&] { a.paintList(); }));
        a.stack->setCurrentIndex(1);
        a.paint();
        double typed = 0;
        QString text;
        for (const char* c = kTyped; *c; ++c) {
            text += QChar(*c);
            typed += timeMs([&] {
                a.searchProxy->setFilterFixedString(text);
                volatile int shown = a.searchProxy->rowCount();
                (void)shown;
                a.searchView->expandAll();
                a.paint();
            });
        }
        key.push_back(typed / 4);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setClientOnlineProvider([] { return true; });
    const Data data = makeData();

    // One run of each first, so that fonts and pictures are loaded before
    // anything is measured.
    Samples warm;
    measureOurs(data, warm);
    measureAnchor(data, warm);

    // The two sides alternate run by run (ours first in even runs).
    Samples oursRuns, anchorRuns;
    for (int run = 0; run < kRuns; ++run) {
        if (run % 2 == 0) {
            measureOurs(data, oursRuns);
            measureAnchor(data, anchorRuns);
        } else {
            measureAnchor(data, anchorRuns);
            measureOurs(data, oursRuns);
        }
    }
    const Figures ours = oursRuns.medians();
    const Figures anchor = anchorRuns.medians();
    struct Row
    {
        const char* what;
        double ours, anchor, target;
    };
    const Row rows[] = {
        {"build (5,000 contacts, 500 troops)", ours.build, anchor.build, 5.0},
        {"first paint of the window", ours.first, anchor.first, 3.0},
        {"one page-scroll frame", ours.scroll, anchor.scroll, 3.0},
        {"search keystroke (mean of 4)", ours.key, anchor.key, 1.5},
        {"repaint of the list alone", ours.list, anchor.list, 3.0},
    };
    const std::string heading = "median of " + std::to_string(kRuns) + " runs, alternating";
    std::printf("%-38s %12s %12s %8s %8s\n", heading.c_str(), "ours ms", "anchor ms", "ratio",
                "target");
    bool met = true;
    for (const Row& r : rows) {
        const double ratio = r.ours / r.anchor;
        met = met && ratio <= r.target;
        std::printf("%-38s %12.2f %12.2f %8.2f %7.1fx%s\n", r.what, r.ours, r.anchor, ratio, r.target,
                    ratio <= r.target ? "" : "  (over)");
    }
    std::printf("%s\n", met ? "all targets met" : "some targets not met");
    return met ? 0 : 2;
}

// The live room's member tree (mode 5: an administrator who is also a head
// teacher, so users fall into "My Students", "Other Students" and the hidden
// users under a rule) and the search list against a plain Qt anchor, in one
// run.
//
// Ours: 10,000 members through addUsers (the refresh slot called once per
// queued batch of 400) into the tree and the search list; one online-list
// change of 500 (200 leave, 200 arrive, 100 change) through both; a 3-letter
// name typed key by key into the search (filter, count, paint); the first
// paint of the 330 x 700 tree; one page-scroll frame. Every paint goes into
// one picture made before the runs, the same for both sides.
//
// Anchor: QStandardItemModel + QSortFilterProxyModel (dynamic sort on the
// same key, descending; a fixed-string, case-blind filter for the search)
// + QTreeView with the default delegate, the same grouped rows and the same
// operations, written as a Qt developer would: each batch of 400 goes in
// with one appendRows per group (the proxy's dynamic sorting left on: it
// places a batch by binary search, where suspending it and switching it back
// on re-sorts every row, measured 3x slower for the build here), the search
// list's rows with one appendRows; leavers go out with one removeRows per
// run of adjacent rows, bottom up; only the group rows are expanded
// (expandAll() would hold a persistent index per member row, which made
// every removal ten times slower). The dynamic sorting stays on through the
// change of 500 too: with the group rows alone expanded, suspending it and
// sorting once after measured slower (17 ms against 10 ms), because the one
// sort re-sorts all 10,000 rows where the 100 updates move 100.
//
// Every step is timed by the UI thread's CPU clock (both sides do all their
// work on that thread). After one uncounted run of each side, the two sides
// alternate run by run (ours first in even runs) over 31 runs (the first
// argument changes that); each ratio is the median of the runs' own
// ours / anchor. With wall-clock medians of five runs of about 30 ms the
// build's ratio moved from 1.14 to 1.80 between runs of the same code. One
// run's own ratio still ranges from 0.7 to 2 on a busy machine, and which
// side goes first moves it too (medians of 126 runs: 1.01 with ours first,
// 1.08 with the anchor first), which the alternation evens out; the median
// of 31 stayed within 1.03-1.06 over eight runs at load 31-33.
// Targets: build, change and keystroke <= 1.5x; paint and scroll <= 2x;
// exits 2 when one is missed. LC_BENCH_DETAIL=1 prints every run's figures
// and the anchor's change in its four steps.
//
//   bench_members [runs, default 31]
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "YnCurrentUser.h"
#include "YnLiveMemberItem.h"
#include "YnLiveMemberView.h"
#include "YnLiveRecords.h"
#include "YnLiveSearchView.h"

namespace {

constexpr int kMembers = 10000;
constexpr int kRuns = 31;
constexpr int kMe = 1;
const char* const kTyped = "ann";
const QSize kSize(330, 700);

std::wstring nameOf(int i)
{
    static const wchar_t* const first[] = {L"anna",  L"bob",   L"carol",  L"dave", L"erin",
                                           L"frank", L"grace", L"heidi",  L"ivan", L"judy",
                                           L"小明",  L"小红",  L"joanna", L"oscar"};
    return std::wstring(first[i % 14]) + L"_" + std::to_wstring(i);
}

SharedYnUserLivePtr member(int id, int i)
{
    static const int weights[] = {1, 2, 2, 2, 4, 4, 8, 64, 128, 2};
    auto u = std::make_shared<_YnUserLive>();
    u->id = id;
    u->name = nameOf(i);
    u->sortKey = weights[i % 10];
    u->roleId = i % 13;
    u->iid = i % 10 == 0 ? kMe : 900000 + i % 37;
    u->iname = L"teacher" + std::to_wstring(i % 37);
    u->leng = i % 20 == 7 ? 1 : 0;
    if (u->leng) u->sortKey = 0;
    u->userControl = std::make_shared<_YnUserControl>();
    u->userControl->speaking = i % 50 == 0;
    u->userControl->handsUp = i % 33 == 0;
    return u;
}

using lcbench::median;

// Milliseconds of this (the UI) thread's CPU time: both sides do all their
// work on it, and another process taking the CPU in the middle of a step
// does not count against the side it interrupted.
template <class F>
double timed(F f)
{
    const double t0 = lcbench::threadCpuSeconds();
    f();
    return (lcbench::threadCpuSeconds() - t0) * 1e3;
}

// Every paint goes into this one picture, made and touched once before any
// run. grab() made a fresh picture per paint, and the first touch of its
// new memory (page faults: most of a "first paint" in a profile here) cost
// whatever the allocator was left with by the step before, not the view.
QImage& canvas()
{
    static QImage picture = [] {
        QImage p(kSize, QImage::Format_ARGB32_Premultiplied);
        p.fill(Qt::white);
        return p;
    }();
    return picture;
}

void paintInto(QWidget& widget)
{
    widget.render(&canvas());
}

struct Figures
{
    std::vector<double> build, change, key, paint, scroll;
};

struct Change
{
    std::vector<int> leave;
    std::vector<SharedYnUserLivePtr> arrive;
    std::vector<SharedYnUserLivePtr> update;
};

Change makeChange(const std::vector<SharedYnUserLivePtr>& all)
{
    Change c;
    for (int i = 0; i < 200; ++i) c.leave.push_back(all[static_cast<size_t>(i * 37)]->id);
    for (int i = 0; i < 200; ++i) c.arrive.push_back(member(2000000 + i, 50000 + i));
    for (int i = 0; i < 100; ++i) {
        auto u = std::make_shared<_YnUserLive>(*all[static_cast<size_t>(i * 53 + 11)]);
        u->name += L"x";
        u->sortKey = 1024;
        c.update.push_back(u);
    }
    return c;
}

// --- ours -------------------------------------------------------------------------

void runOurs(const std::vector<SharedYnUserLivePtr>& all, const Change& change, Figures& f)
{
    QWidget window;
    window.resize(kSize);
    auto* tree = new CYnLiveMemberView(&window);
    tree->setRoleMode(0x400 | 0x100);
    tree->setGeometry(QRect(QPoint(0, 0), kSize));
    QLabel noResult;
    CYnLiveSearchView search(&noResult);
    search.resize(kSize);

    f.build.push_back(timed([&] {
        tree->addUsers(all);
        while (tree->pendingChanges() > 0) tree->onRefreshTimer();
        search.addUsers(all);
        QApplication::processEvents();
    }));
    window.show();
    f.paint.push_back(timed([&] { paintInto(window); }));
    f.scroll.push_back(timed([&] {
        QScrollBar* bar = tree->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
        paintInto(window);
    }));
    f.change.push_back(timed([&] {
        tree->removeUsers(change.leave);
        tree->addUsers(change.arrive);
        tree->updateUsers(change.update);
        while (tree->pendingChanges() > 0) tree->onRefreshTimer();
        search.removeUsers(change.leave);
        search.addUsers(change.arrive);
        search.addUsers(change.update);
        QApplication::processEvents();
    }));
    search.show();
    std::vector<double> keys;
    QString typed;
    for (const char* c = kTyped; *c; ++c) {
        typed += QChar(*c);
        keys.push_back(timed([&] {
            const int count = search.setSearchText(typed);
            noResult.setVisible(count == 0);
            paintInto(search);
        }));
    }
    f.key.push_back(median(keys));
}

// --- anchor -----------------------------------------------------------------------

struct Anchor
{
    QStandardItemModel treeModel;
    QSortFilterProxyModel treeProxy;
    QStandardItemModel flatModel;
    QSortFilterProxyModel flatProxy;
    std::map<int, QStandardItem*> rows, flatRows;
    std::map<int, QStandardItem*> groups;

    QStandardItem* group(int kind)
    {
        auto found = groups.find(kind);
        if (found != groups.end()) return found->second;
        auto* item = new QStandardItem(kind == 5 ? "My Students" : kind == 4 ? "Other Students" : "");
        item->setData(kind, SortKeyRole);
        treeModel.appendRow(item);
        groups[kind] = item;
        return item;
    }
    // One batch: one appendRows per group.
    void add(const std::vector<SharedYnUserLivePtr>& users)
    {
        std::map<int, QList<QStandardItem*>> byGroup;
        for (const auto& u : users) {
            if (rows.count(u->id)) continue;
            auto* item = new QStandardItem(CYnLiveMemberView::textOf(5, u, kMe));
            item->setData(u->sortKey, SortKeyRole);
            byGroup[CYnLiveMemberView::groupOf(5, *u, kMe)].append(item);
            rows[u->id] = item;
        }
        for (auto& g : byGroup) group(g.first)->appendRows(g.second);
    }
    void addFlat(const std::vector<SharedYnUserLivePtr>& users)
    {
        QList<QStandardItem*> list;
        for (const auto& u : users) {
            if (flatRows.count(u->id)) continue;
            auto* item = new QStandardItem(liveUserDisplayName(u));
            flatRows[u->id] = item;
            list.append(item);
        }
        flatModel.invisibleRootItem()->appendRows(list);
    }
    // Removes the given rows of `parent` with one removeRows per run of
    // adjacent rows, from the bottom up so the rows left keep their numbers.
    static void removeRuns(QStandardItem* parent, std::vector<int> at)
    {
        std::sort(at.begin(), at.end());
        for (size_t end = at.size(); end > 0;) {
            size_t begin = end - 1;
            while (begin > 0 && at[begin - 1] == at[begin] - 1) --begin;
            parent->removeRows(at[begin], static_cast<int>(end - begin));
            end = begin;
        }
    }
    void remove(const std::vector<int>& ids)
    {
        std::map<QStandardItem*, std::vector<int>> treeRows;
        std::vector<int> flatAt;
        for (int id : ids) {
            auto found = rows.find(id);
            if (found == rows.end()) continue;
            treeRows[found->second->parent()].push_back(found->second->row());
            rows.erase(found);
            auto flat = flatRows.find(id);
            flatAt.push_back(flat->second->row());
            flatRows.erase(flat);
        }
        for (auto& r : treeRows) removeRuns(r.first, r.second);
        removeRuns(flatModel.invisibleRootItem(), flatAt);
    }
    void update(const std::vector<SharedYnUserLivePtr>& users)
    {
        for (const auto& u : users) {
            auto found = rows.find(u->id);
            if (found == rows.end()) continue;
            found->second->setData(u->sortKey, SortKeyRole);
            found->second->setText(CYnLiveMemberView::textOf(5, u, kMe));
        }
    }
};

void runAnchor(const std::vector<SharedYnUserLivePtr>& all, const Change& change, Figures& f)
{
    Anchor a;
    a.treeProxy.setSortRole(SortKeyRole);
    a.treeProxy.setDynamicSortFilter(true);
    a.treeProxy.setSourceModel(&a.treeModel);
    a.flatProxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    a.flatProxy.setSourceModel(&a.flatModel);
    a.flatProxy.setFilterFixedString("\x01");
    QWidget window;
    window.resize(kSize);
    auto* tree = new QTreeView(&window);
    tree->setGeometry(QRect(QPoint(0, 0), kSize));
    tree->setHeaderHidden(true);
    tree->setModel(&a.treeProxy);
    tree->setUniformRowHeights(false);
    tree->sortByColumn(0, Qt::DescendingOrder);
    tree->setSortingEnabled(true);
    QTreeView search;
    search.resize(kSize);
    search.setHeaderHidden(true);
    search.setRootIsDecorated(false);
    search.setModel(&a.flatProxy);
    QLabel noResult;

    f.build.push_back(timed([&] {
        for (size_t at = 0; at < all.size(); at += 400) {
            std::vector<SharedYnUserLivePtr> batch(
                all.begin() + static_cast<std::ptrdiff_t>(at),
                all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + 400)));
            a.add(batch);
        }
        // The group rows only: expandAll() would also mark every member row
        // expanded, one persistent index each, which every later removal
        // then walks.
        for (int row = 0; row < a.treeProxy.rowCount(); ++row) tree->expand(a.treeProxy.index(row, 0));
        a.addFlat(all);
        QApplication::processEvents();
    }));
    window.show();
    f.paint.push_back(timed([&] { paintInto(window); }));
    f.scroll.push_back(timed([&] {
        QScrollBar* bar = tree->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
        paintInto(window);
    }));
    f.change.push_back(timed([&] {
        const double t1 = timed([&] { a.remove(change.leave); });
        const double t2 = timed([&] { a.add(change.arrive); });
        const double t3 = timed([&] { a.update(change.update); });
        const double t4 = timed([&] {
            a.addFlat(change.arrive);
            QApplication::processEvents();
        });
        if (qEnvironmentVariableIsSet("LC_BENCH_DETAIL"))
            std::printf("anchor change: %.1f %.1f %.1f %.1f\n", t1, t2, t3, t4);
    }));
    search.show();
    std::vector<double> keys;
    QString typed;
    for (const char* c = kTyped; *c; ++c) {
        typed += QChar(*c);
        keys.push_back(timed([&] {
            a.flatProxy.setFilterFixedString(typed);
            noResult.setVisible(a.flatProxy.rowCount() == 0);
            paintInto(search);
        }));
    }
    f.key.push_back(median(keys));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto login = std::make_shared<_YnUserLogin>();
    login->id = kMe;
    CYnCurrentUser::instance().setLogin(login, true);

    std::vector<SharedYnUserLivePtr> all;
    for (int i = 0; i < kMembers; ++i) all.push_back(member(100000 + i, i));
    const Change change = makeChange(all);
    (void)canvas();

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kRuns;
    // One run of each side first, not counted: fonts, the style's pictures
    // and the allocator's first pages are paid for before anything is timed.
    {
        Figures warm;
        runOurs(all, change, warm);
        runAnchor(all, change, warm);
    }
    Figures ours, anchor;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            runOurs(all, change, ours);
            runAnchor(all, change, anchor);
        } else {
            runAnchor(all, change, anchor);
            runOurs(all, change, ours);
        }
    }
    struct Row
    {
        const char* name;
        std::vector<double>* a;
        std::vector<double>* b;
        double target;
    } table[] = {
        {"build (10,000 members)", &ours.build, &anchor.build, 1.5},
        {"change of 500", &ours.change, &anchor.change, 1.5},
        {"keystroke (filter, count, paint)", &ours.key, &anchor.key, 1.5},
        {"first paint", &ours.paint, &anchor.paint, 2.0},
        {"page-scroll frame", &ours.scroll, &anchor.scroll, 2.0},
    };
    const bool detail = qEnvironmentVariableIsSet("LC_BENCH_DETAIL");
    const std::string heading = "CPU ms, median of " + std::to_string(runs) + " runs";
    std::printf("%-36s %12s %12s %8s %8s\n", heading.c_str(), "ours", "anchor", "ratio", "target");
    bool met = true;
    for (const Row& r : table) {
        // Each run's ours / anchor, taken side by side, and their median: a
        // stall lands in one run's pair and the median leaves it out.
        std::vector<double> ratios;
        for (size_t i = 0; i < r.a->size(); ++i) ratios.push_back((*r.b)[i] > 0 ? (*r.a)[i] / (*r.b)[i] : 0);
        const double ratio = median(ratios);
        met = met && ratio <= r.target;
        std::printf("%-36s %12.2f %12.2f %8.2f %8.1f%s\n", r.name, median(*r.a), median(*r.b), ratio,
                    r.target, ratio <= r.target ? "" : "  (missed)");
        if (detail) {
            std::printf("  runs (ours/anchor):");
            for (size_t i = 0; i < r.a->size(); ++i) std::printf(" %.2f/%.2f", (*r.a)[i], (*r.b)[i]);
            std::printf("\n");
        }
    }
    std::printf("every target met: %s\n", met ? "yes" : "no");
    return met ? 0 : 2;
}

// The student picker takes 50 pages of 200 students, then moves 1,000 of them
// with "添加 >". Anchor, in the same run, as a Qt developer would write it:
// each page appended with one appendRows to a QStandardItemModel under a
// QSortFilterProxyModel sorting an int role; the 1,000 moved with one
// removeRows and one appendRows into a second such model. The proxies keep
// their dynamic sorting on: they place an inserted batch by binary search,
// while suspending it and switching it back on re-sorts every row, which
// measured 10 to 30 times slower here, so no Qt developer would. The anchor's
// list shows the picker's order, latest enrolled first (the query's default),
// so each page lands at the bottom of both lists, as the pages arrive. The two
// sides alternate run by run (the anchor first in odd runs). Targets: each
// phase at most 1.5 x its anchor; the last five pages at most 2 x the first
// five (means). Prints the figures and ratios, exits 2 when a target is
// missed.
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "YnImRecords.h"
#include "YnTroopMemberBase.h"

namespace {

constexpr int kPages = 50;
// A page takes well under a millisecond: the first and the last pages are
// each the mean of this many, so one interruption does not decide the growth.
constexpr int kEdgePages = 5;
constexpr int kPageSize = 200;
constexpr int kMoved = 1000;
constexpr int kRole = Qt::UserRole + 6;

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

class IntProxy : public QSortFilterProxyModel
{
protected:
    bool lessThan(const QModelIndex& l, const QModelIndex& r) const override
    {
        return l.data(kRole).toInt() < r.data(kRole).toInt();
    }
};

struct Figures
{
    double load = 0, first = 0, last = 0, move = 0;
};

Figures runPicker()
{
    Figures f;
    CYnTroopMemberBase picker(nullptr);
    picker.resize(716, 520);
    picker.show();
    picker.setCourse(1, 411);
    for (int p = 0; p < kPages; ++p) {
        auto page = std::make_shared<_YnImLiveCourseMemberHead>();
        page->ctx = picker.queryHead()->ctx;
        for (int i = 0; i < kPageSize; ++i) {
            auto m = std::make_shared<_YnImLiveCourseMember>();
            m->userId = 100000 + p * kPageSize + i;
            m->username = L"student";
            m->createTime = 1500000000 - (p * kPageSize + i);
            page->members->push_back(m);
        }
        QElapsedTimer t;
        t.start();
        picker.setMemberPage(page);
        const double took = ms(t);
        f.load += took;
        if (p < kEdgePages) f.first += took / kEdgePages;
        if (p >= kPages - kEdgePages) f.last += took / kEdgePages;
    }
    CYnCTroopMemberListView* left = picker.ui()->listView0_member_left;
    if (left->count() != kPages * kPageSize) std::printf("picker loaded %d rows\n", left->count());
    const QModelIndex top = left->model()->index(0, 0);
    const QModelIndex bottom = left->model()->index(kMoved - 1, 0);
    left->selectionModel()->select(QItemSelection(top, bottom), QItemSelectionModel::Select);
    QElapsedTimer t;
    t.start();
    picker.moveSelectedToRight();
    f.move = ms(t);
    if (picker.ui()->listView1_member_right->count() != kMoved) std::printf("picker moved the wrong count\n");
    return f;
}

Figures runAnchor()
{
    Figures f;
    QStandardItemModel model, target;
    IntProxy proxy, targetProxy;
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&model);
    proxy.sort(0, Qt::DescendingOrder);
    targetProxy.setDynamicSortFilter(true);
    targetProxy.setSourceModel(&target);
    targetProxy.sort(0);
    QListView view, targetView;
    view.setModel(&proxy);
    targetView.setModel(&targetProxy);
    view.show();
    targetView.show();
    for (int p = 0; p < kPages; ++p) {
        QElapsedTimer t;
        t.start();
        QList<QStandardItem*> rows;
        rows.reserve(kPageSize);
        for (int i = 0; i < kPageSize; ++i) {
            auto* item = new QStandardItem();
            item->setData(1500000000 - (p * kPageSize + i), kRole);
            rows.append(item);
        }
        model.invisibleRootItem()->appendRows(rows);
        const double took = ms(t);
        f.load += took;
        if (p < kEdgePages) f.first += took / kEdgePages;
        if (p >= kPages - kEdgePages) f.last += took / kEdgePages;
    }
    // The last 1,000 of the sorted view: the last 1,000 source rows, the
    // cheapest for the anchor to remove.
    QElapsedTimer t;
    t.start();
    const int from = model.rowCount() - kMoved;
    QList<QStandardItem*> moved;
    moved.reserve(kMoved);
    for (int row = from; row < model.rowCount(); ++row) {
        auto* item = new QStandardItem();
        item->setData(model.item(row)->data(kRole), kRole);
        moved.append(item);
    }
    model.removeRows(from, kMoved);
    target.invisibleRootItem()->appendRows(moved);
    f.move = ms(t);
    return f;
}

// The median of each figure over a few runs: single pages take well under a
// millisecond, where one run is at the mercy of the machine's other work. The
// two sides alternate run by run, so the machine's load falls on both alike.
Figures mid(const std::vector<Figures>& all)
{
    auto pick = [&all](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : all) v.push_back(f.*field);
        return lcbench::median(v);
    };
    Figures m;
    m.load = pick(&Figures::load);
    m.first = pick(&Figures::first);
    m.last = pick(&Figures::last);
    m.move = pick(&Figures::move);
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The heap keeps what a run frees. Otherwise glibc hands the top of the
    // heap back to the system after a run's teardown, and in about a third of
    // the runs the last pages of the side that follows fault fresh pages in
    // (some 0.1 ms a page here), whichever side it is: a list that fills in a
    // running client does not follow the teardown of 10,000 rows.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    // One run of each side, not counted: it grows the heap for the first time.
    runAnchor();
    runPicker();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    std::vector<Figures> anchors, pickers;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            anchors.push_back(runAnchor());
            pickers.push_back(runPicker());
        } else {
            pickers.push_back(runPicker());
            anchors.push_back(runAnchor());
        }
    }
    const Figures anchor = mid(anchors);
    const Figures picker = mid(pickers);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("medians of %d runs, sides alternating\n", runs);
    std::printf("%-28s %10s %10s %8s\n", "phase (ms)", "picker", "anchor", "ratio");
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "50 pages of 200 (total)", picker.load, anchor.load,
                ratio(picker.load, anchor.load));
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "first 5 pages (mean)", picker.first, anchor.first,
                ratio(picker.first, anchor.first));
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "last 5 pages (mean)", picker.last, anchor.last,
                ratio(picker.last, anchor.last));
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "move 1,000", picker.move, anchor.move,
                ratio(picker.move, anchor.move));
    std::printf("last pages / first pages (picker): %.2f\n", ratio(picker.last, picker.first));
    const bool loadOk = picker.load <= 1.5 * anchor.load;
    const bool moveOk = picker.move <= 1.5 * anchor.move;
    const bool pageOk = picker.last <= 2.0 * picker.first;
    std::printf("load <= 1.5 x anchor: %s; move <= 1.5 x anchor: %s; last pages <= 2 x first: %s\n",
                loadOk ? "yes" : "NO", moveOk ? "yes" : "NO", pageOk ? "yes" : "NO");
    return loadOk && moveOk && pageOk ? 0 : 2;
}

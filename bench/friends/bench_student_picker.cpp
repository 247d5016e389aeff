// The student picker takes 50 pages of 200 students, then moves 1,000 of them
// with "添加 >". Anchor, in the same run, as a Qt developer would write it:
// each page appended with one appendRows to a QStandardItemModel under a
// QSortFilterProxyModel sorting an int role; the 1,000 moved with one
// removeRows and one appendRows into a second such model. The proxies keep
// their dynamic sorting on: they place an inserted batch by binary search,
// while suspending it and switching it back on re-sorts every row, which
// measured 10 to 30 times slower here, so no Qt developer would. The anchor's
// list shows the picker's order, latest enrolled first (the query's default),
// so each page lands at the bottom of both lists, as the pages arrive.
//
// A page takes some 0.05 ms, so one interruption or core switch decides a
// single run. So: many runs (31 by default, well under a second in all), the
// two sides alternating (the anchor first in the 1st, 3rd, ... run), and each
// ratio is the median over the runs of that ratio taken within one run, where
// both sides met the same machine.
//
// Targets: load and move each at most 1.5 x the anchor. The growth of a page
// as the list fills (mean of the last five pages over the mean of the first
// five) at most 1.2 x the anchor's growth in the same run. Both sides pay the
// same per-page work linear in the list size, the proxy rebuilding its map
// from source rows to its rows, so on unchanged code the two grow alike (both
// 1.0 to 1.1 x; the medians of the ratio lay between 0.98 and 1.10 over 40
// quiet runs of this program). The 0.2 above "no worse than the anchor's
// growth" covers that spread and the picker's cheaper fixed part of a page,
// which makes the same added microseconds a larger share of its page. It
// still catches work over every row per page: a walk reading one field of
// each row's record (some 1.5 ns a row, 15 us at 10,000 rows) put the median
// at 1.27 to 1.46 in 16 runs, a copy of the row list at 2.6 to 3.1, a
// re-layout of the view at 3.4 to 4.0. A fixed bound on our own growth (it
// was 2 x) measures the machine more than the picker and lets the first of
// these through.
// Prints the figures and ratios, exits 2 when a target is missed.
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

// The median of one figure over the runs.
double mid(const std::vector<Figures>& all, double Figures::*field)
{
    std::vector<double> v;
    for (const Figures& f : all) v.push_back(f.*field);
    return lcbench::median(v);
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0.0;
}

double growth(const Figures& f)
{
    return ratio(f.last, f.first);
}

// The median of a ratio taken run by run, with the lowest and the highest.
struct Spread
{
    double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> v)
{
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = lcbench::median(v);
    s.low = v.front();
    s.high = v.back();
    return s;
}

template <class F>
Spread perRun(const std::vector<Figures>& pickers, const std::vector<Figures>& anchors, F f)
{
    std::vector<double> v;
    for (size_t i = 0; i < pickers.size() && i < anchors.size(); ++i) v.push_back(f(pickers[i], anchors[i]));
    return spread(std::move(v));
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
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 31;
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
    const Spread load =
        perRun(pickers, anchors, [](const Figures& p, const Figures& a) { return ratio(p.load, a.load); });
    const Spread first =
        perRun(pickers, anchors, [](const Figures& p, const Figures& a) { return ratio(p.first, a.first); });
    const Spread last =
        perRun(pickers, anchors, [](const Figures& p, const Figures& a) { return ratio(p.last, a.last); });
    const Spread move =
        perRun(pickers, anchors, [](const Figures& p, const Figures& a) { return ratio(p.move, a.move); });
    const Spread grows = perRun(
        pickers, anchors, [](const Figures& p, const Figures& a) { return ratio(growth(p), growth(a)); });
    const Spread pickerGrowth =
        perRun(pickers, anchors, [](const Figures& p, const Figures&) { return growth(p); });
    const Spread anchorGrowth =
        perRun(pickers, anchors, [](const Figures&, const Figures& a) { return growth(a); });
    std::printf(
        "%d runs after a warm-up, sides alternating; figures are medians over the runs, ratios the\n"
        "medians of the ratios taken within each run [lowest, highest]\n",
        runs);
    std::printf("%-28s %10s %10s %8s %16s\n", "phase (ms)", "picker", "anchor", "ratio", "[low, high]");
    auto row = [&](const char* name, double Figures::*field, const Spread& r) {
        std::printf("%-28s %10.3f %10.3f %8.2f   [%5.2f, %5.2f]\n", name, mid(pickers, field),
                    mid(anchors, field), r.median, r.low, r.high);
    };
    row("50 pages of 200 (total)", &Figures::load, load);
    row("first 5 pages (mean)", &Figures::first, first);
    row("last 5 pages (mean)", &Figures::last, last);
    row("move 1,000", &Figures::move, move);
    std::printf("growth, last pages / first pages: picker %.2f [%.2f, %.2f], anchor %.2f [%.2f, %.2f]\n",
                pickerGrowth.median, pickerGrowth.low, pickerGrowth.high, anchorGrowth.median,
                anchorGrowth.low, anchorGrowth.high);
    std::printf("growth picker / anchor: %.2f [%.2f, %.2f] (target <= 1.2)\n", grows.median, grows.low,
                grows.high);
    const bool loadOk = load.median <= 1.5;
    const bool moveOk = move.median <= 1.5;
    const bool growthOk = grows.median <= 1.2;
    std::printf("load <= 1.5 x anchor: %s; move <= 1.5 x anchor: %s; growth <= 1.2 x anchor's growth: %s\n",
                loadOk ? "yes" : "NO", moveOk ? "yes" : "NO", growthOk ? "yes" : "NO");
    return loadOk && moveOk && growthOk ? 0 : 2;
}

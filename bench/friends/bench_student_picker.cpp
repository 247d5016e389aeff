// The student picker takes 50 pages of 200 students, then moves 1,000 of them
// with "添加 >". Anchor, in the same run: the same rows appended to a
// QStandardItemModel under a QSortFilterProxyModel sorting an int role, and
// 1,000 moved by removeRow/appendRow into a second such model.
// Targets: each phase at most 1.5 x its anchor; the 50th page at most 2 x the
// first. Prints the figures and exits 1 when a target is missed.
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "YnImRecords.h"
#include "YnTroopMemberBase.h"

namespace {

constexpr int kPages = 50;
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
        if (p == 0) f.first = took;
        if (p == kPages - 1) f.last = took;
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
    proxy.sort(0);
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
        for (int i = 0; i < kPageSize; ++i) {
            auto* item = new QStandardItem();
            item->setData(1500000000 - (p * kPageSize + i), kRole);
            model.appendRow(item);
        }
        const double took = ms(t);
        f.load += took;
        if (p == 0) f.first = took;
        if (p == kPages - 1) f.last = took;
    }
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kMoved; ++i) {
        const int last = model.rowCount() - 1;
        const int value = model.item(last)->data(kRole).toInt();
        model.removeRow(last);
        auto* item = new QStandardItem();
        item->setData(value, kRole);
        target.appendRow(item);
    }
    f.move = ms(t);
    return f;
}

// The median of each figure over a few runs: single pages take well under a
// millisecond, where one run is at the mercy of the machine's other work.
Figures median(Figures (*run)())
{
    constexpr int kRuns = 7;
    std::vector<Figures> all;
    for (int i = 0; i < kRuns; ++i) all.push_back(run());
    auto mid = [&all](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : all) v.push_back(f.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Figures m;
    m.load = mid(&Figures::load);
    m.first = mid(&Figures::first);
    m.last = mid(&Figures::last);
    m.move = mid(&Figures::move);
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Figures anchor = median(runAnchor);
    const Figures picker = median(runPicker);
    std::printf("medians of 7 runs\n");
    std::printf("%-28s %10s %10s\n", "phase (ms)", "picker", "anchor");
    std::printf("%-28s %10.2f %10.2f\n", "50 pages of 200 (total)", picker.load, anchor.load);
    std::printf("%-28s %10.2f %10.2f\n", "first page", picker.first, anchor.first);
    std::printf("%-28s %10.2f %10.2f\n", "50th page", picker.last, anchor.last);
    std::printf("%-28s %10.2f %10.2f\n", "move 1,000", picker.move, anchor.move);
    const bool loadOk = picker.load <= 1.5 * anchor.load;
    const bool moveOk = picker.move <= 1.5 * anchor.move;
    const bool pageOk = picker.last <= 2.0 * picker.first;
    std::printf("load <= 1.5 x anchor: %s; move <= 1.5 x anchor: %s; 50th page <= 2 x first: %s\n",
                loadOk ? "yes" : "NO", moveOk ? "yes" : "NO", pageOk ? "yes" : "NO");
    return loadOk && moveOk && pageOk ? 0 : 1;
}

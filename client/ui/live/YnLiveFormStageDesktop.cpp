/*
 * Keeps the users on the floor as a sorted row of desks and shows their counts in a tip line. Each
 * user's control flags become a desk key, stored with the user id in the list item, and that key
 * decides both place and count. Every change to the plain list ends in a recount, whose signal
 * reaches the strip's tip. The strip takes its desk list from a maker if there is one and the
 * plain list otherwise, and afterwards talks to both through the same interface.
 */
#include "YnLiveFormStageDesktop.h"

#include <YnLog.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "YnLiveForm.h"
#include "YnLiveRecords.h"
#include "YnLiveUserName.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormStageDesktop";
// The id finds a user's row again; the text cannot, since two users may share a name.
const int kUserIdRole = Qt::UserRole + 1;
const int kDeskKeyRole = Qt::UserRole + 8;

int deskKeyOf(const _YnUserLive& user)
{
    // Only users with a raised hand or the microphone come to the desks: a
    // record without control flags came for its raised hand.
    const _YnUserControl* c = user.userControl.get();
    if (!c) return 1;
    // Speaking is tested first, so a user with both flags set is counted once, as a speaker.
    if (c->speaking) return 2;
    if (c->handsUp) return 1;
    return 0;
}

}  // namespace

CYnLiveStageDeskList::CYnLiveStageDeskList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("listviewDesktop"));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::NoSelection);
}

QListWidgetItem* CYnLiveStageDeskList::itemOf(int userId) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kUserIdRole).toInt() == userId) return item(i);
    return nullptr;
}

int CYnLiveStageDeskList::deskKey(int userId) const
{
    QListWidgetItem* it = itemOf(userId);
    return it ? it->data(kDeskKeyRole).toInt() : -1;
}

void CYnLiveStageDeskList::scrollDesks(bool forward)
{
    QScrollBar* bar = horizontalScrollBar();
    // The scroll bar holds the value to its maximum, so steps past the last desk stop at the end.
    bar->setValue(forward ? bar->value() + 50 : qMax(0, bar->value() - 50));
}

void CYnLiveStageDeskList::addOrUpdateUser(const SharedYnUserLivePtr& user)
{
    // A null record changes nothing and sends no count.
    if (!user) return;
    QListWidgetItem* it = itemOf(user->id);
    if (!it) {
        it = new QListWidgetItem();
        it->setData(kUserIdRole, user->id);
        it->setFlags(Qt::ItemIsEnabled);
    }
    const int key = deskKeyOf(*user);
    it->setData(kDeskKeyRole, key);
    it->setText(liveUserDisplayName(user));
    // Speakers first, then raised hands, each in arrival order.
    const int row = this->row(it);
    // An existing row is taken out before its new place is sought, so it neither stands in the
    // list twice nor counts in the search. A new item has row -1 and skips this.
    if (row >= 0) takeItem(row);
    // Passes every desk whose key is at least as high, so the item lands behind its equals. With
    // keys 2, 2, 1 a new speaker goes to row 2, before the raised hand, and a new raised hand to
    // row 3. An update with an unchanged key also moves the user behind his equals.
    int at = 0;
    while (at < count() && item(at)->data(kDeskKeyRole).toInt() >= key) ++at;
    insertItem(at, it);
    recount();
}

void CYnLiveStageDeskList::removeUser(int userId)
{
    // takeItem hands the item to the caller, so it must be deleted here. The recount runs even
    // when the user had no desk.
    if (QListWidgetItem* it = itemOf(userId)) delete takeItem(row(it));
    recount();
}

void CYnLiveStageDeskList::clearUsers()
{
    clear();
    recount();
}

void CYnLiveStageDeskList::repaint()
{
    // An item view draws on its viewport, so that is what has to be updated. update() queues the
    // painting instead of doing it at once.
    viewport()->update();
}

void CYnLiveStageDeskList::recount()
{
    // Counted afresh from the rows, so there are no running totals to keep in step. Keys 2, 2, 1,
    // 0 give mic 2 and handup 1; key 0 is in neither count.
    int mic = 0, handup = 0;
    for (int i = 0; i < count(); ++i) {
        const int key = item(i)->data(kDeskKeyRole).toInt();
        if (key == 2) ++mic;
        if (key == 1) ++handup;
    }
    Q_EMIT signalDesktopInfo(mic, handup);
}

// --- the strip -----------------------------------------------------------------

CYnLiveFormStageDesktop::CYnLiveFormStageDesktop(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CYnLiveFormStageDesktop"));
    // Two buttons of 16 and two gaps of 7 leave 301 of the 347 pixels for the tip and the desks.
    setFixedWidth(347);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(7);
    row->setContentsMargins(0, 0, 0, 0);

    auto button = [this](const char* name, const QString& tip) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(16);
        b->setFocusPolicy(Qt::NoFocus);
        b->setContextMenuPolicy(Qt::NoContextMenu);
        b->setFlat(true);
        b->setToolTip(tip);
        return b;
    };
    m_buttonDesktopLeft = button("buttonDesktopLeft", QStringLiteral("左一位"));
    m_buttonDesktopRight = button("buttonDesktopRight", QStringLiteral("右一位"));

    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    column->setContentsMargins(0, 6, 0, 8);
    m_labelDesktopTip = new QLabel(this);
    m_labelDesktopTip->setObjectName(QStringLiteral("labelDesktopTip"));
    m_labelDesktopTip->setTextFormat(Qt::PlainText);
    m_labelDesktopTip->setFixedHeight(16);
    column->addWidget(m_labelDesktopTip);

    if (auto& make = CYnLiveForm::makers().deskList) m_desks = make(this);
    if (!m_desks || !m_desks->widget()) {
        if (m_desks) YNLOG_WARN(kLogFile) << "the desk list made no widget";
        YNLOG_NOTICE(kLogFile) << "no desk list maker: the plain desk list stands in";
        m_desks = new CYnLiveStageDeskList(this);
        m_plain = true;
    }
    // From here on m_desks is set and has a widget, which is why reset() and the scroll buttons
    // use it without a check.
    QWidget* view = m_desks->widget();
    view->setObjectName(QStringLiteral("listviewDesktop"));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A desk list built on some other kind of widget keeps its own scroll bars and editing.
    if (auto* list = qobject_cast<QAbstractItemView*>(view)) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    view->setProperty("showDropIndicator", false);
    column->addWidget(view);

    row->addWidget(m_buttonDesktopLeft);
    row->addLayout(column);
    row->addWidget(m_buttonDesktopRight);

    IYnLiveDeskList* desks = m_desks;
    connect(m_buttonDesktopLeft, &QPushButton::clicked, this, [desks] { desks->scrollDesks(true); });
    connect(m_buttonDesktopRight, &QPushButton::clicked, this, [desks] { desks->scrollDesks(false); });
    // The signal is not part of the interface, so it is looked up by name on the widget at run
    // time. Renaming it, or moving onDesktopInfo out of the slots section, would still compile but
    // fail here.
    if (!connect(view, SIGNAL(signalDesktopInfo(int, int)), this, SLOT(onDesktopInfo(int, int))))
        YNLOG_WARN(kLogFile) << "the desk list has no count signal: the tip stays empty";
}

void CYnLiveFormStageDesktop::reset()
{
    m_labelDesktopTip->clear();
    // The plain list answers the clear with a count of 0 and 0 during this call, so its tip ends
    // as the text for nobody, not empty.
    m_desks->clearUsers();
}

QString CYnLiveFormStageDesktop::tipText(int mic, int handup)
{
    // Examples: (2, 0) gives "2人上麦中...", (0, 3) gives "3人举手中...", (2, 3) gives "2人上麦，3人举手", and
    // (0, 0) falls through to the last line.
    if (mic > 0 && handup <= 0) return QStringLiteral("%1%2").arg(mic).arg(QStringLiteral("人上麦中..."));
    if (mic <= 0 && handup > 0) return QStringLiteral("%1%2").arg(handup).arg(QStringLiteral("人举手中..."));
    if (mic > 0 && handup > 0)
        return QStringLiteral("%1%2，%3%4")
            .arg(mic)
            .arg(QStringLiteral("人上麦"))
            .arg(handup)
            .arg(QStringLiteral("人举手"));
    return QStringLiteral("无人举手上麦");
}

void CYnLiveFormStageDesktop::onDesktopInfo(int mic, int handup)
{
    m_labelDesktopTip->setText(tipText(mic, handup));
}

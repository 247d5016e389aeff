/*
 * Builds a small form for a date range, two UIDs and a sort order, and copies these values between
 * its widgets and a shared query context. create() constructs the form through setupUi(), places
 * it and keeps the callback; loadFrom() fills the fields from the context, and storeTo() checks
 * them and writes them back in place, so other holders of the same query head see the change. The
 * two bottom buttons pass a code to the callback and neither store nor close anything, so the
 * owner has to call storeTo() itself when it receives 0.
 */
#include "YnTroopMemberFilter.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "YnBalloonTip.h"
#include "YnFriendsCommon.h"
#include "YnImRecords.h"
#include "YnUiUtils.h"

namespace {

// A negative top leaves the margins unset, and bottom is then ignored; otherwise left and right
// become 0. The layout has no parent until the caller hands it to addLayout().
QHBoxLayout* hbox(const char* name, int top, int bottom)
{
    auto* layout = new QHBoxLayout();
    layout->setObjectName(QString::fromLatin1(name));
    if (top >= 0) layout->setContentsMargins(0, top, 0, bottom);
    return layout;
}

// The width is a preferred size: the spacer grows and takes up the free room of its row, which
// pushes the neighbouring widgets aside. The layout it is added to owns it.
QSpacerItem* hspace(int w = 40)
{
    return new QSpacerItem(w, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

}  // namespace

// Call once per popup, since it installs the popup's layout. The widgets get Qt parents here, so
// the raw pointers of this class own nothing and become invalid together with the popup.
void CYNCTroopMemberFilterUi::setupUi(QWidget* popup)
{
    if (popup->objectName().isEmpty()) popup->setObjectName(QStringLiteral("CYNCTroopMemberFilter"));
    popup->resize(338, 338);
    auto* verticalLayout = new QVBoxLayout(popup);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(9, 9, 9, 9);
    widgetmain = new QWidget(popup);
    widgetmain->setObjectName(QStringLiteral("widgetmain"));
    // Fits the popup exactly: 338 minus two margins of 9 is 320. The inner margins of 10 leave 300
    // for the rows, so the button row below (120 + 10 + 120 = 250) has 50 left for its spacer.
    widgetmain->setFixedSize(320, 320);
    verticalLayout->addWidget(widgetmain);
    auto* main = new QVBoxLayout(widgetmain);
    main->setObjectName(QStringLiteral("verticalLayout_main"));
    main->setSpacing(0);
    main->setContentsMargins(10, 10, 10, 10);

    auto* timeRow = new QWidget(widgetmain);
    timeRow->setObjectName(QStringLiteral("v0_widget_time"));
    timeRow->setFixedHeight(40);
    auto* header = new QHBoxLayout(timeRow);
    header->setObjectName(QStringLiteral("horizontalLayout_header"));
    header->setSpacing(0);
    header->setContentsMargins(0, 0, 0, 0);
    label_time = new QLabel(timeRow);
    label_time->setObjectName(QStringLiteral("label_time"));
    header->addWidget(label_time);
    header->addSpacerItem(hspace());
    main->addWidget(timeRow);

    QHBoxLayout* dates = hbox("horizontalLayout", -1, -1);
    dateEdit_start = new QDateEdit(widgetmain);
    dateEdit_start->setObjectName(QStringLiteral("dateEdit_start"));
    dateEdit_start->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    dateEdit_start->setCalendarPopup(true);
    dates->addWidget(dateEdit_start);
    label_line = new QLabel(widgetmain);
    label_line->setObjectName(QStringLiteral("label_line"));
    label_line->setFixedSize(40, 2);
    dates->addWidget(label_line);
    dateEdit_end = new QDateEdit(widgetmain);
    dateEdit_end->setObjectName(QStringLiteral("dateEdit_end"));
    dateEdit_end->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    dateEdit_end->setCalendarPopup(true);
    dates->addWidget(dateEdit_end);
    main->addLayout(dates);

    QHBoxLayout* r2 = hbox("horizontalLayout_2", 10, 10);
    label_UID_class = new QLabel(widgetmain);
    label_UID_class->setObjectName(QStringLiteral("label_UID_class"));
    r2->addWidget(label_UID_class);
    r2->addSpacerItem(hspace());
    main->addLayout(r2);
    QHBoxLayout* r3 = hbox("horizontalLayout_3", -1, -1);
    lineEdit_UID_class = new QLineEdit(widgetmain);
    lineEdit_UID_class->setObjectName(QStringLiteral("lineEdit_UID_class"));
    // Ten characters are enough for the largest accepted UID, 2147483647. Larger ten-digit numbers
    // and non-digits can still be typed, so storeTo() has to check the text.
    lineEdit_UID_class->setMaxLength(10);
    r3->addWidget(lineEdit_UID_class);
    r3->addSpacerItem(hspace());
    main->addLayout(r3);
    QHBoxLayout* r6 = hbox("horizontalLayout_6", 10, 10);
    label_UID = new QLabel(widgetmain);
    label_UID->setObjectName(QStringLiteral("label_UID"));
    r6->addWidget(label_UID);
    main->addLayout(r6);
    QHBoxLayout* r7 = hbox("horizontalLayout_7", -1, -1);
    lineEdit_UID = new QLineEdit(widgetmain);
    lineEdit_UID->setObjectName(QStringLiteral("lineEdit_UID"));
    lineEdit_UID->setMaxLength(10);
    r7->addWidget(lineEdit_UID);
    r7->addSpacerItem(hspace());
    main->addLayout(r7);

    QHBoxLayout* r8 = hbox("horizontalLayout_8", 10, 10);
    r8->addSpacerItem(hspace());
    label_sort = new QLabel(widgetmain);
    label_sort->setObjectName(QStringLiteral("label_sort"));
    r8->addWidget(label_sort);
    pushButton_early = new QPushButton(widgetmain);
    pushButton_early->setObjectName(QStringLiteral("pushButton_early"));
    r8->addWidget(pushButton_early);
    r8->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    pushButton_late = new QPushButton(widgetmain);
    pushButton_late->setObjectName(QStringLiteral("pushButton_late"));
    r8->addWidget(pushButton_late);
    r8->addSpacerItem(hspace());
    // Auto-exclusive works among buttons with the same parent, here widgetmain: checking one
    // unchecks the other, so exactly one order is chosen once one has been checked.
    for (QPushButton* b : {pushButton_early, pushButton_late}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setFlat(true);
    }
    pushButton_early->setChecked(true);
    main->addLayout(r8);
    // Takes the spare height, which keeps the button row at the bottom.
    main->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    QHBoxLayout* r4 = hbox("horizontalLayout_4", -1, -1);
    r4->addSpacerItem(hspace());
    pushButton_cancel = new QPushButton(widgetmain);
    pushButton_cancel->setObjectName(QStringLiteral("pushButton_cancel"));
    pushButton_cancel->setFixedSize(120, 40);
    pushButton_cancel->setFlat(true);
    r4->addWidget(pushButton_cancel);
    r4->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    pushButton_ok = new QPushButton(widgetmain);
    pushButton_ok->setObjectName(QStringLiteral("pushButton_ok"));
    pushButton_ok->setFixedSize(120, 40);
    pushButton_ok->setFlat(true);
    r4->addWidget(pushButton_ok);
    main->addLayout(r4);
    // Comes last because it dereferences the labels and buttons created above.
    retranslateUi(popup);
}

void CYNCTroopMemberFilterUi::retranslateUi(QWidget* popup)
{
    const char* ctx = "CYNCTroopMemberFilter";
    popup->setWindowTitle(QString());
    label_time->setText(QCoreApplication::translate(ctx, "报名时间："));
    label_UID_class->setText(QCoreApplication::translate(ctx, "班主任UID："));
    label_UID->setText(QCoreApplication::translate(ctx, "UID："));
    label_sort->setText(QCoreApplication::translate(ctx, "排序："));
    pushButton_early->setText(QCoreApplication::translate(ctx, "早报名靠前"));
    pushButton_late->setText(QCoreApplication::translate(ctx, "晚报名靠前"));
    pushButton_cancel->setText(QCoreApplication::translate(ctx, "取消"));
    pushButton_ok->setText(QCoreApplication::translate(ctx, "确定"));
}

CYNCTroopMemberFilter::CYNCTroopMemberFilter(QWidget* parent)
    : CYNWidget(parent)
    , m_checkedIcon(QStringLiteral(":/resources/images/login/checkbox_green_pressed.png"))
    , m_uncheckedIcon(QStringLiteral(":/resources/images/login/checkbox_green_normal.png"))
{
    m_ui.setupUi(this);
    // Setting flags can hide a widget, and create() does not call show(), so showing the popup is
    // left to its owner.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    // Stays a child of the picker: flags above must not make it a window.
    setWindowFlag(Qt::Window, false);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/troopmemberfilter.css")));
    // Connected before the checks below and before any loadFrom(), so the icons follow each change
    // of the checked state, including the button that Qt unchecks by itself.
    for (QPushButton* b : {m_ui.pushButton_early, m_ui.pushButton_late})
        connect(b, &QPushButton::toggled, this,
                [this, b](bool on) { b->setIcon(on ? m_checkedIcon : m_uncheckedIcon); });
    // The callback runs inside the clicked signal and is itself a member of the popup. A callback
    // that disposes of the popup should use deleteLater(), not delete it while this call is still
    // on the stack.
    connect(m_ui.pushButton_ok, &QPushButton::clicked, this, [this] {
        if (m_closedCallback) m_closedCallback(0);
    });
    connect(m_ui.pushButton_cancel, &QPushButton::clicked, this, [this] {
        if (m_closedCallback) m_closedCallback(1);
    });
    m_ui.pushButton_late->setIcon(m_checkedIcon);
    // Replaces the early choice made in setupUi(), so late enrolment first is the order shown
    // until loadFrom() sets another.
    m_ui.pushButton_late->setChecked(true);
    m_ui.pushButton_early->setIcon(m_uncheckedIcon);
    m_ui.dateEdit_start->setCalendarPopup(true);
    m_ui.dateEdit_end->setCalendarPopup(true);
    // An object can filter its own events: eventFilter() below then runs before this widget's
    // event().
    installEventFilter(this);
}

CYNCTroopMemberFilter::~CYNCTroopMemberFilter() = default;

// The position is relative to the parent, as for any child widget. The parent owns the returned
// popup. An empty callback is allowed; the buttons then do nothing.
CYNCTroopMemberFilter* CYNCTroopMemberFilter::create(QWidget* parent, QPoint pos,
                                                     const ClosedCallback& callback)
{
    auto* popup = new CYNCTroopMemberFilter(parent);
    popup->setFixedSize(338, 338);
    popup->setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/createtroop/filter_bk.png")),
                              QMargins(23, 11, 8, 13));
    // Replaces the margins of 9 from setupUi(). Vertically 10 + 320 + 8 fills the 338 exactly;
    // horizontally 8 + 320 + 8 leaves 2 pixels spare.
    popup->layout()->setContentsMargins(8, 10, 8, 8);
    popup->move(pos);
    popup->m_closedCallback = callback;
    return popup;
}

// "早报名靠前" (early enrolment first) is asc true; "晚报名靠前" is asc false.
void CYNCTroopMemberFilter::loadFrom(const std::shared_ptr<_YnImLiveCourseMemberHead>& head)
{
    // Without a query the fields keep what they show.
    if (!head || !head->ctx) return;
    const _YnImLiveCourseMemberCtx& ctx = *head->ctx;
    // An unset start is shown as the local day of time 0, the day storeTo() turns back into "not
    // given".
    const qint64 start = ctx.startTime != kImNotGiven ? ctx.startTime : 0;
    m_ui.dateEdit_start->setDateTime(QDateTime::fromSecsSinceEpoch(start).toLocalTime());
    if (ctx.endTime != kImNotGiven)
        m_ui.dateEdit_end->setDateTime(QDateTime::fromSecsSinceEpoch(ctx.endTime).toLocalTime());
    else
        m_ui.dateEdit_end->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // An unset UID is shown as an empty field, never as the number behind kImNotGiven; storeTo()
    // maps empty back the same way.
    m_ui.lineEdit_UID_class->setText(ctx.inviterUid != kImNotGiven ? QString::number(ctx.inviterUid)
                                                                   : QString());
    m_ui.lineEdit_UID->setText(ctx.uid != kImNotGiven ? QString::number(ctx.uid) : QString());
    // Checks the wanted button instead of unchecking the other, because Qt ignores
    // setChecked(false) on the checked button of an exclusive group.
    if (ctx.asc)
        m_ui.pushButton_early->setChecked(true);
    else
        m_ui.pushButton_late->setChecked(true);
}

bool CYNCTroopMemberFilter::storeTo(const std::shared_ptr<_YnImLiveCourseMemberHead>& head)
{
    if (!head || !head->ctx) return false;
    // Both start as "not given", so a field that is empty or holds just spaces clears that
    // condition.
    int uid = kImNotGiven;
    int inviter = kImNotGiven;
    const QString uidText = m_ui.lineEdit_UID->text().trimmed();
    const QString inviterText = m_ui.lineEdit_UID_class->text().trimmed();
    // Both UIDs are parsed into locals before the context is touched, so a bad second field cannot
    // leave a half-written query. With two bad fields, this one gets the balloon and the other is
    // not looked at.
    if (!uidText.isEmpty() && !ynParseUid(uidText, &uid)) {
        CYnBalloonTip::showTip(m_ui.lineEdit_UID->mapToGlobal(QPoint(0, m_ui.lineEdit_UID->height())),
                               QStringLiteral("UID只能是1到2147483647的数字"), 2, 0);
        return false;
    }
    if (!inviterText.isEmpty() && !ynParseUid(inviterText, &inviter)) {
        CYnBalloonTip::showTip(
            m_ui.lineEdit_UID_class->mapToGlobal(QPoint(0, m_ui.lineEdit_UID_class->height())),
            QStringLiteral("UID只能是1到2147483647的数字"), 2, 0);
        return false;
    }
    _YnImLiveCourseMemberCtx& ctx = *head->ctx;
    // The date edits hold dates: a start on the day of time 0 is time 0
    // itself, which means "not set".
    const QDate epochDay = QDateTime::fromSecsSinceEpoch(0).toLocalTime().date();
    const QDate startDay = m_ui.dateEdit_start->date();
    // Midnight of the epoch day is time 0 only where the local offset is zero. At UTC+8, 1970-1-1
    // 00:00 is -28800, which would be stored as a real start without this comparison of days.
    const qint64 start = startDay == epochDay ? 0 : QDateTime(startDay, QTime(0, 0)).toSecsSinceEpoch();
    const qint64 end = QDateTime(m_ui.dateEdit_end->date(), QTime(0, 0)).toSecsSinceEpoch();
    ctx.startTime = start == 0 ? kImNotGiven : static_cast<int>(start);
    ctx.endTime = end == 0 ? kImNotGiven : static_cast<int>(end);
    ctx.uid = uid;
    ctx.inviterUid = inviter;
    // One button is enough to read, since the pair is exclusive: early unchecked means late is
    // checked.
    ctx.asc = m_ui.pushButton_early->isChecked();
    return true;
}

// Returning true ends the delivery, so neither event() nor the handlers behind it see the
// deactivation. Other events, and those of other watched objects, go to the base class.
bool CYNCTroopMemberFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) return true;
    return CYNWidget::eventFilter(watched, event);
}

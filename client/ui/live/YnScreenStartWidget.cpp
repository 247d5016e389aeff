#include "YnScreenStartWidget.h"

#include <YnLog.h>

#include <QMouseEvent>
#include <QVBoxLayout>

#include "YnAddScreenForm.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnStartItem.h"

namespace {

const char* const kLogFile = "ui\\live\\YnScreenStartWidget";

void setupStartButton(QPushButton* b)
{
    b->setObjectName("playerControl_buttonStartPush");
    b->setFixedSize(160, 48);
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    b->setFlat(true);
}

}  // namespace

CYnScreenStartWidget::CYnScreenStartWidget(QWidget* parent)
    : CYnWidgetBase(parent)
    , m_listWidget(new QWidget(this))
    , m_startButton(new CYnPushButton(m_listWidget))
    , m_fullShareButton(new CYnPushButton(m_listWidget))
    , m_addLink(new CYnLabel(this))
    , m_addForm(nullptr)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(30);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* listLayout = new QVBoxLayout(m_listWidget);
    listLayout->setSpacing(10);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_startButton->setText(QStringLiteral("开启分享"));
    m_fullShareButton->setText(QStringLiteral("全屏分享"));
    setupStartButton(m_startButton);
    setupStartButton(m_fullShareButton);
    listLayout->addWidget(m_startButton);
    listLayout->addWidget(m_fullShareButton);
    layout->addWidget(m_listWidget, 1);

    m_addLink->setObjectName("playerControl_buttonStartAdd");
    m_addLink->setText(QStringLiteral("添加自定义屏幕分享尺寸"));
    m_addLink->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_addLink);

    m_addForm = new CYnAddScreenForm(this);

    connect(m_startButton, &QPushButton::clicked, this, [this] { Q_EMIT signalStart(false, 0, 0); });
    connect(m_fullShareButton, &QPushButton::clicked, this, [this] { Q_EMIT signalStart(true, 0, 0); });
    connect(m_addLink, &CYnLabel::signalMouseRelease, this, [this] { m_addForm->showCenter(); });
    // The layout and the two buttons count too: the link goes with the third
    // custom size.
    connect(this, &CYnScreenStartWidget::signalItemCount, this,
            [this](int count) { m_addLink->setVisible(count < 6); });
}

CYnScreenStartWidget::~CYnScreenStartWidget()
{
    // The dialog's frameless helper restores its window flags when it goes,
    // which must not happen while the panel is half destroyed: it goes first.
    delete m_addForm;
}

QList<CYnStartItem*> CYnScreenStartWidget::items() const
{
    return m_listWidget->findChildren<CYnStartItem*>(QString(), Qt::FindDirectChildrenOnly);
}

int CYnScreenStartWidget::childCount() const
{
    return m_listWidget->children().size();
}

void CYnScreenStartWidget::addItem(int id, int width, int height)
{
    auto* item = new CYnStartItem(m_listWidget);
    item->setProperty("index", id);
    item->setFixedHeight(48);
    m_listWidget->layout()->addWidget(item);
    item->startButton()->sizeLabel()->setText(QStringLiteral("尺寸大小：%1*%2").arg(width).arg(height));
    connect(item->startButton(), &QPushButton::clicked, this,
            [this, width, height] { Q_EMIT signalStart(false, width, height); });
    connect(item->deleteLabel(), &CYnLabel::signalMouseRelease, this, [id] {
        auto* handle = dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive));
        if (!handle) {
            YNLOG_WARN(kLogFile) << "no live handle: share size " << id << " not removed";
            return;
        }
        // The item stays until the media side reports the removal.
        handle->setShareScreen(2, id, 0, 0);
    });
    Q_EMIT signalItemCount(childCount());
}

void CYnScreenStartWidget::dropItem(CYnStartItem* item)
{
    // The removal may be reported while the item's own delete link is still
    // handling its click: it leaves the list now and is deleted once the
    // click is over.
    item->hide();
    item->setParent(nullptr);
    item->deleteLater();
}

void CYnScreenStartWidget::removeItem(int id)
{
    for (CYnStartItem* item : items())
        if (item->index() == id) dropItem(item);
    Q_EMIT signalItemCount(childCount());
}

void CYnScreenStartWidget::clearItems()
{
    for (CYnStartItem* item : items()) dropItem(item);
    Q_EMIT signalItemCount(childCount());
    m_addForm->hide();
}

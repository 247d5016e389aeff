/*
 * Extends the profile card with a second tab and fills it from the same records. The base card's
 * commonFill calls the virtual setUserExtend, so a login record reaches the extend tab without a
 * call of its own. The clearing overrides run the base version first and then empty the labels
 * that only this window has.
 */
#include "YnDataExtendForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "YnDataExtendFormUi.h"
#include "YnFormRegistry.h"

CYnDataExtendForm::CYnDataExtendForm(QWidget* parent)
    : CYnDataFormCard(eIdDataExtend, parent), m_ui(new CYnDataExtendFormUi)
{
    m_ui->setupUi(this);
    setFixedSize(416, 516);
    // setupUi ends on page 1 with dataButton already checked, and no toggled signal will follow
    // for that, so the matching page is chosen here.
    m_ui->tabstackedWidget->setCurrentIndex(0);
    initCard(m_ui);
    connect(m_ui->dataButton, &QCheckBox::toggled, this, [this](bool on) {
        // The tab buttons exclude each other, so a switch makes both emit toggled; only the one
        // that went on picks the page.
        if (on) m_ui->tabstackedWidget->setCurrentIndex(0);
    });
    connect(m_ui->extendButton, &QCheckBox::toggled, this, [this](bool on) {
        if (on) m_ui->tabstackedWidget->setCurrentIndex(1);
    });
}

CYnDataExtendForm::~CYnDataExtendForm()
{
    delete m_ui;
}

void CYnDataExtendForm::setUserLogin(const SharedYnUserLoginPtr& shared, bool setAvatar)
{
    // The window reads a copy: the shared record may be a contact the
    // network thread is updating.
    const SharedYnUserLoginPtr record = loginFields(shared);
    if (!record || isStale(*record)) return;
    setRemarkRowVisible(false);
    m_ui->editremarkButton->hide();
    m_state->viewMode = 1;
    // The state keeps the shared record, not the copy, so later changes to it are seen by
    // refreshFriend.
    m_state->loginRecord = shared;
    m_state->loginRecord2 = shared;
    setTitleFor(record->username);
    m_shownAsFriend = isFriend(*record);
    m_ui->addfriendButton->setVisible(!m_shownAsFriend && !showsSignedInUser());
    commonFill(record, setAvatar, true);
    m_ui->regtime2->setText(QString::fromStdWString(record->registerDate));
}

void CYnDataExtendForm::setUserExtend(const std::shared_ptr<_YnUserExtend>& record, bool flag)
{
    if (!record) return;
    CYnDataFormCard::setUserExtend(record, flag);
    m_ui->label_InviteNameRight->setText(QString::fromStdWString(record->inviteUserName));
    m_ui->qq2->setText(QString::fromStdWString(record->qq));
    m_ui->phone2->setText(QString::fromStdWString(record->mobile));
    m_ui->email2->setText(QString::fromStdWString(record->email));
}

void CYnDataExtendForm::showFriendFlag(bool friendFlag)
{
    // A contact shown from what the client holds has the card's remark row
    // until the member view comes; the member view has none.
    if (m_state->viewMode != 1) {
        CYnDataFormCard::showFriendFlag(friendFlag);
        return;
    }
    m_shownAsFriend = friendFlag;
    m_ui->addfriendButton->setVisible(!friendFlag);
}

void CYnDataExtendForm::clearForm()
{
    // initCard reaches this override from the constructor, so setupUi must have created these
    // labels by then.
    CYnDataFormCard::clearForm();
    for (QLabel* l : {m_ui->qq2, m_ui->email2, m_ui->phone2, m_ui->regtime2}) l->clear();
}

void CYnDataExtendForm::clearUserLabels()
{
    CYnDataFormCard::clearUserLabels();
    for (QLabel* l : {m_ui->label_InviteNameRight, m_ui->qq2, m_ui->email2, m_ui->phone2, m_ui->regtime2})
        l->clear();
}

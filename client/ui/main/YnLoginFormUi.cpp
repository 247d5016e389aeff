/*
 * Builds the login window's widgets in code and publishes them as plain pointers for the window to
 * connect and fill. Everything nests in one chain: the window holds the background widget, which
 * holds the animation panel, which holds the title bar, the avatar band and the two stacked pages.
 * setupUi makes the whole tree once, then attaches the account delegate and the busy movie, and
 * ends with retranslateUi, which needs the widgets to exist.
 */
#include "YnLoginFormUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMovie>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnDragWidget.h"
#include "YnLoginControls.h"

namespace {

// Installs the layout on the given widget at once. Spacing and margins are zero, so the gaps on a
// page are just those added explicitly.
QVBoxLayout* vbox(QWidget* on)
{
    auto* l = new QVBoxLayout(on);
    l->setSpacing(0);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

// Unlike vbox, this layout has no widget yet. It has to be passed to addLayout, which takes it
// over.
QHBoxLayout* hbox()
{
    auto* l = new QHBoxLayout;
    l->setSpacing(0);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

// Without a focus policy, clicking such a button leaves the keyboard focus in the field where the
// user was typing.
void plainButton(QPushButton* b)
{
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
}

}  // namespace

// Being a child of the window, this object is deleted with it. The widget pointers are set by the
// time the constructor returns.
CYnLoginFormUi::CYnLoginFormUi(QWidget* window) : QObject(window)
{
    setupUi(window);
}

void CYnLoginFormUi::setupUi(QWidget* window)
{
    window->resize(352, 492);
    auto* outer = new QVBoxLayout(window);
    outer->setSpacing(0);
    // The 16 pixel margins leave 320 by 460 of the 352 by 492 window for the background widget.
    outer->setContentsMargins(16, 16, 16, 16);

    widgetMain = new CYNWidget(window);
    widgetMain->setObjectName(QStringLiteral("widgetMain"));
    // A child, not a window of its own: it only paints the background.
    widgetMain->setWindowFlags(Qt::Widget);
    widgetMain->setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/login/upbg.png")),
                                   QMargins(1, 214, 1, 1));
    outer->addWidget(widgetMain);
    auto* mainLayout = vbox(widgetMain);

    // The title bar, avatar band and pages are made children of this panel because Qt paints
    // children over their parent, which puts the animation behind them.
    widgetLogining = new CYnLoginControlLoging(widgetMain);
    widgetLogining->setObjectName(QStringLiteral("widgetLogining"));
    mainLayout->addWidget(widgetLogining);
    auto* panel = vbox(widgetLogining);

    // 1. title bar
    auto* title = new QWidget(widgetLogining);
    title->setObjectName(QStringLiteral("widgetTitle"));
    title->setFixedHeight(30);
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(15, 0, 0, 0);
    labelTitle = new QLabel(title);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setPixmap(QPixmap(QStringLiteral(":/resources/images/login/titlelogo.png")));
    labelTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLayout->addWidget(labelTitle);
    // The stretching spacer pushes the two window buttons to the right edge.
    titleLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonMin = new QPushButton(title);
    buttonMin->setObjectName(QStringLiteral("buttonMin"));
    plainButton(buttonMin);
    titleLayout->addWidget(buttonMin);
    buttonClose = new QPushButton(title);
    buttonClose->setObjectName(QStringLiteral("buttonClose"));
    plainButton(buttonClose);
    titleLayout->addWidget(buttonClose);
    panel->addWidget(title);

    // 2. avatar band
    auto* band = new QWidget(widgetLogining);
    band->setObjectName(QStringLiteral("widgetAvatar"));
    band->setMinimumSize(0, 178);
    // 16777215 is Qt's largest widget size, so the width stays free while equal minimum and
    // maximum fix the height at 178.
    band->setMaximumSize(16777215, 178);
    auto* bandLayout = new QVBoxLayout(band);
    labelAvatar = new QLabel(band);
    // setAvatar composes its picture at this label's size, and first runs before the window is
    // shown. The fixed size gives it 100 by 100 without waiting for a layout pass.
    labelAvatar->setFixedSize(100, 100);
    labelAvatar->setAlignment(Qt::AlignCenter);
    bandLayout->addWidget(labelAvatar, 0, Qt::AlignCenter);
    panel->addWidget(band);

    // 3. the two pages
    stackedWidget = new QStackedWidget(widgetLogining);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // After the 30 pixel title and the 178 pixel band, 252 of the 460 pixels remain for the pages.
    panel->addWidget(stackedWidget);

    auto* input = new QWidget;
    input->setObjectName(QStringLiteral("pageInput"));
    auto* inputLayout = vbox(input);
    // The fixed parts of this page add up to 14 + 4 * 25 + 10 + 20 + 36 + 20 = 200 pixels. That
    // leaves 52 of the 252 for the check box row and the register row, so a taller part here needs
    // a taller window.
    inputLayout->addSpacing(14);
    labelName = new QLabel(input);
    labelName->setObjectName(QStringLiteral("labelName"));
    labelName->setFixedHeight(25);
    labelName->setTextFormat(Qt::PlainText);
    inputLayout->addWidget(labelName);
    comboboxName = new QComboBox(input);
    comboboxName->setObjectName(QStringLiteral("comboboxName"));
    comboboxName->setFixedSize(240, 25);
    // This creates the inner line edit that retranslateUi and the login window fetch with
    // lineEdit(). Before this call it would be null.
    comboboxName->setEditable(true);
    // Pressing Return on a typed name must not add it to the drop-down, whose entries come from
    // the account list.
    comboboxName->setInsertPolicy(QComboBox::NoInsert);
    inputLayout->addWidget(comboboxName, 0, Qt::AlignHCenter);
    labelPass = new QLabel(input);
    labelPass->setObjectName(QStringLiteral("labelPass"));
    labelPass->setFixedHeight(25);
    labelPass->setTextFormat(Qt::PlainText);
    inputLayout->addWidget(labelPass);
    editPass = new CYnLoginControlPassowrdEdit(input);
    editPass->setObjectName(QStringLiteral("editPass"));
    editPass->setFixedSize(240, 25);
    editPass->setEchoMode(QLineEdit::Password);
    inputLayout->addWidget(editPass, 0, Qt::AlignHCenter);
    inputLayout->addSpacing(10);
    auto* boxes = hbox();
    // The fields are 240 wide and centred in 320, which leaves (320 - 240) / 2 = 40 on each side.
    // The same inset lines the check boxes up with their edges.
    boxes->addSpacing(40);
    checkboxRemmber = new QCheckBox(input);
    checkboxRemmber->setObjectName(QStringLiteral("checkboxRemmber"));
    boxes->addWidget(checkboxRemmber);
    boxes->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    checkboxAutoLogin = new QCheckBox(input);
    checkboxAutoLogin->setObjectName(QStringLiteral("checkboxAutoLogin"));
    boxes->addWidget(checkboxAutoLogin, 0, Qt::AlignRight);
    boxes->addSpacing(40);
    inputLayout->addLayout(boxes);
    inputLayout->addSpacing(20);
    buttonLogin = new QPushButton(input);
    buttonLogin->setObjectName(QStringLiteral("buttonLogin"));
    buttonLogin->setFixedSize(240, 36);
    plainButton(buttonLogin);
    inputLayout->addWidget(buttonLogin, 0, Qt::AlignHCenter);
    inputLayout->addSpacing(20);
    auto* reg = hbox();
    labelNoAccount = new QLabel(input);
    labelNoAccount->setObjectName(QStringLiteral("labelNoAccount"));
    labelNoAccount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    reg->addWidget(labelNoAccount);
    buttonRegAccount = new QPushButton(input);
    buttonRegAccount->setObjectName(QStringLiteral("buttonRegAccount"));
    buttonRegAccount->setFlat(true);
    plainButton(buttonRegAccount);
    buttonRegAccount->setCursor(Qt::PointingHandCursor);
    reg->addWidget(buttonRegAccount);
    inputLayout->addLayout(reg);
    inputLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The page was created without a parent, and the stack takes it over here. It becomes page 0,
    // which the login window selects by number.
    stackedWidget->addWidget(input);

    auto* logging = new QWidget;
    logging->setObjectName(QStringLiteral("pageLogining"));
    auto* loggingLayout = vbox(logging);
    loggingLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* busy = hbox();
    busy->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    labelLogingText = new QLabel(logging);
    labelLogingText->setObjectName(QStringLiteral("labelLogingText"));
    busy->addWidget(labelLogingText);
    labelLogingImage = new QLabel(logging);
    labelLogingImage->setObjectName(QStringLiteral("labelLogingImage"));
    busy->addWidget(labelLogingImage);
    busy->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    loggingLayout->addLayout(busy);
    loggingLayout->addSpacing(60);
    buttonCancel = new QPushButton(logging);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setFixedSize(240, 36);
    buttonCancel->setFlat(false);
    plainButton(buttonCancel);
    loggingLayout->addWidget(buttonCancel, 0, Qt::AlignHCenter);
    loggingLayout->addSpacing(50);
    // Becomes page 1, the one shown while signing in. Adding another page before it would break
    // the numbers used in CYnLoginForm::doAction.
    stackedWidget->addWidget(logging);
    stackedWidget->setCurrentIndex(0);

    comboboxName->setMaxVisibleItems(4);
    comboboxName->setContextMenuPolicy(Qt::NoContextMenu);
    // Has to be in place before the login window connects its signals, because it fetches this
    // delegate back from the combo box.
    comboboxName->setItemDelegate(new CYnLoginNameItemDelegate(window));
    // The label is the movie's parent and deletes it.
    auto* movie =
        new QMovie(QStringLiteral(":/resources/images/login/loading.gif"), QByteArray(), labelLogingImage);
    labelLogingImage->setMovie(movie);
    // Loads the first frame so that the label has a picture and a size while the movie stands
    // still. The login window starts and stops it with the page.
    movie->jumpToFrame(0);
    retranslateUi(window);
}

// Sets the fixed texts and can run again after a change of language. The labels above the two
// fields are left out, since the login window fills them as the user types. The source strings
// serve as translation keys, odd spellings included, so editing one loses its translation until
// the catalogue follows.
void CYnLoginFormUi::retranslateUi(QWidget*)
{
    comboboxName->lineEdit()->setPlaceholderText(QObject::tr("Enter Your Account,Please!"));
    editPass->setPlaceholderText(QObject::tr("Enter Your Password,Please!"));
    editPass->setButtonText(QObject::tr("Forget"));
    checkboxRemmber->setText(QObject::tr("Remmber Password"));
    checkboxAutoLogin->setText(QObject::tr("Auto Login"));
    labelNoAccount->setText(QObject::tr("No Account?"));
    labelLogingText->setText(QObject::tr("Being Logined In"));
    buttonLogin->setText(QObject::tr("Login"));
    buttonCancel->setText(QObject::tr("Cancel Login"));
    buttonMin->setToolTip(QObject::tr("minisize"));
    buttonClose->setToolTip(QObject::tr("close"));
    buttonRegAccount->setText(QObject::tr("Registered Account"));
}

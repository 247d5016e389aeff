/*
 * Stacks two labels on a push button and recolours both as the pointer enters and leaves. Only the
 * size label is left without text here, for the owner to fill through sizeLabel().
 */
#include "YnStartButton.h"

#include <QVBoxLayout>

CYnStartButton::CYnStartButton(QWidget* parent)
    : CYnPushButton(parent), m_titleLabel(new CYnLabel(this)), m_sizeLabel(new CYnLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_titleLabel->setText(QStringLiteral("开启分享"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_sizeLabel->setAlignment(Qt::AlignCenter);
    // The labels sit on the button; the button takes the clicks.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sizeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_sizeLabel);
    // No enter or leave event has come yet, so the resting colour is set by hand.
    setHovered(false);
}

void CYnStartButton::setHovered(bool on)
{
    // Each call replaces the whole style sheet, which is why the font sizes are repeated beside
    // the colour.
    const QString colour = on ? "#ffffff" : "#76b600";
    m_titleLabel->setStyleSheet(QString("QLabel{font-size:20px; color : %1;}").arg(colour));
    m_sizeLabel->setStyleSheet(QString("QLabel{font-size:12px; color : %1;}").arg(colour));
}

void CYnStartButton::enterEvent(QEvent* ev)
{
    CYnPushButton::enterEvent(ev);
    setHovered(true);
}

void CYnStartButton::leaveEvent(QEvent* ev)
{
    CYnPushButton::leaveEvent(ev);
    setHovered(false);
}

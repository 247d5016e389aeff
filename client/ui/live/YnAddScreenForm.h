#pragma once
// The dialog that adds a custom share size: width and height, checked
// against the screens' available area and the selector's minimum size.
#include <QLineEdit>

#include "YnDragWidget.h"
#include "YnWidgetBase.h"

class CYnAddScreenForm : public CYNDragWidget
{
    Q_OBJECT
public:
    explicit CYnAddScreenForm(QWidget* parent = nullptr);

    QLineEdit* widthEdit() const { return m_widthEdit; }
    QLineEdit* heightEdit() const { return m_heightEdit; }
    CYnPushButton* closeButton() const { return m_closeButton; }
    CYnPushButton* cancelButton() const { return m_cancelButton; }
    CYnPushButton* okButton() const { return m_okButton; }

    // The OK button's work (also reachable for the keyboard's Return).
    void confirm();

private:
    QLineEdit* m_widthEdit;
    QLineEdit* m_heightEdit;
    CYnPushButton* m_closeButton;
    CYnPushButton* m_cancelButton;
    CYnPushButton* m_okButton;
};

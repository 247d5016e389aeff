#pragma once
// The room notice editor of the host: a plain-text box of at most 140
// characters, Save and Cancel. Save sends the notice and leaves the window
// open until the room-notice answer decides (setSaveResult).
#include <QObject>

#include "YnDragWidget.h"

class QLabel;
class QPushButton;
class QTextEdit;

class CYnLiveFormNoticeUi : public QObject
{
    Q_OBJECT
public:
    void setupUi(QWidget* form);

    QLabel* editNotice_labelTitle = nullptr;
    QLabel* editNotice_labelWorkTip = nullptr;
    QTextEdit* editNotice_textEditInput = nullptr;
    QPushButton* editNotice_buttonClose = nullptr;
    QPushButton* editNotice_buttonSave = nullptr;
    QPushButton* editNotice_buttonCancel = nullptr;
};

class CYnLiveFormNotice : public CYNDragWidget
{
    Q_OBJECT
public:
    static constexpr int kLimit = 140;

    explicit CYnLiveFormNotice(QWidget* parent = nullptr);
    ~CYnLiveFormNotice() override;

    void setNoticeText(const QString& text);
    void setSaveResult(bool ok);

    CYnLiveFormNoticeUi* ui() const { return m_ui; }

private:
    void save();
    void hideAndReset();
    void updateCounter();

    CYnLiveFormNoticeUi* m_ui = nullptr;
};

#pragma once
// The settings window (form id 8): general switches of the signed-in account
// and of the program, and the audio/video choices. Nothing is applied while
// it is open: closing it copies the controls into the presenter's settings
// record and has the presenter save it.
#include <memory>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnHandles.h"

class CYnNotify;
class CYnSettingFormUi;
class QComboBox;

class CYnSettingForm : public CYNDragWidget, public IYnSettingForm
{
    Q_OBJECT
public:
    static constexpr int kPlayerPageTop = 400;

    explicit CYnSettingForm(QWidget* parent = nullptr);
    ~CYnSettingForm() override;

    // The registered window, created on first use, shown.
    static void showSettingForm();

    // CYnWindowForm
    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;
    // IYnSettingForm. Safe from any thread: a call from another thread is
    // carried to the UI thread first.
    void setDeviceList(int kind, const std::vector<_YnSdkDevice>& devices,
                       const _YnSdkDevice& current) override;

    CYnSettingFormUi* ui() const { return m_ui; }
    SharedYnSettingPtr setting() const { return m_setting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initForm();
    void initConnections();
    void fillControls();
    void readControls();
    void fillDevices(int kind, const std::vector<_YnSdkDevice>& devices, const _YnSdkDevice& current);
    IYnSettingHandle* handle() const;
    QComboBox* deviceBox(int kind) const;

    CYnSettingFormUi* m_ui;
    SharedYnSettingPtr m_setting;
    bool m_filled = false;
    int m_filledUserId = 0;
    std::unique_ptr<CYnNotify> m_notify;
};

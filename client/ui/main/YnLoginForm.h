#pragma once
// The first window of the client (form id 2). The user picks a remembered
// account or types one, types the password, sets the remember-password and
// auto-login boxes and starts the sign-in; the window validates the two
// fields and hands them to the login handle, which reports back through the
// form interface (the logging-in page, success, or an error balloon).
#include "YnDragWidget.h"
#include "YnForms.h"

class CYnLoginFormUi;
class QLineEdit;

class CYnLoginForm : public CYNDragWidget, public IYnLoginForm
{
    Q_OBJECT
public:
    static constexpr int kAutoLoginMs = 1000;

    explicit CYnLoginForm(QWidget* parent = nullptr);
    ~CYnLoginForm() override;

    // CYnWindowForm
    void setValue(int key, const CYnValue& value) override;
    void doAction(int action) override;
    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;
    // IYnLoginForm
    void setAccountList(const std::shared_ptr<std::vector<std::wstring>>& names) override;

    CYnLoginFormUi* ui() const { return m_ui; }

    void fillAccount(const QString& account, bool allowAutoLogin);
    void setAvatar(const QString& path);
    void clearAccountFields();
    void submitLogin();
    void removeAccount(const QString& account);
    void cancelLogin();
    void quitApplication();
    void openForgetPassword();
    void openRegister();
    static void updateEditStyle(QLineEdit* edit);
    void startAutoLoginTimer();
    void stopAutoLoginTimer();
    bool isAutoLoginPending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initForm();
    void initConnections();
    void requestLogin(const QString& account, const QString& password, bool remember, bool autoLogin);
    void loginHandleAction(int action);
    void warn(QWidget* under, const QString& text);
    void minimise();

    CYnLoginFormUi* m_ui;
};

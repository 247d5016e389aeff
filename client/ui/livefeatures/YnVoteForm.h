#pragma once
// A window on one of the service's vote pages (the room's vote list or one
// vote). The page may ask for another vote window or for the list to be
// refreshed; the live window does both.
#include "IYnLiveFormFeatures.h"
#include "YnWebViewForm.h"

class CYnVoteForm : public CYnWebViewForm, public IYnVoteForm
{
    Q_OBJECT
public:
    explicit CYnVoteForm(QWidget* parent = nullptr);

    // The login cookie goes only to the service's own pages.
    void loadUrl(const QString& url, bool withCookie) override;
    void reload() override { CYnWebViewForm::reload(); }
    void reloadList() override;

public slots:
    // Called by the page through "myGUIObject".
    void openNewWebForm(const QString& url);
    void refreshNewList();

signals:
    void signalOpenNewWebForm(QString url);
    void signalRefreshNewList();
};

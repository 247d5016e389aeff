#pragma once
// The user profile card (form id 5): a user's header, read page and, for the
// signed-in user, the edit page. Driven by the data handle of id 5 and by
// the messaging service's signature and remark answers.
#include "YnDataForm.h"

class CYnDataBaseFormUi;

class CYnDataBaseForm : public CYnDataFormCard
{
    Q_OBJECT
public:
    explicit CYnDataBaseForm(QWidget* parent = nullptr);
    ~CYnDataBaseForm() override;

    CYnDataBaseFormUi* ui() const { return m_ui; }

private:
    CYnDataBaseFormUi* m_ui;
};

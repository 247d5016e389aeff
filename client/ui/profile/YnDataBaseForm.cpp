/*
 * Owns the card's widget record, which setupUi must fill before initCard wires the widgets in it.
 */
#include "YnDataBaseForm.h"

#include "YnDataBaseFormUi.h"
#include "YnFormRegistry.h"

CYnDataBaseForm::CYnDataBaseForm(QWidget* parent)
    : CYnDataFormCard(eIdDataBase, parent), m_ui(new CYnDataBaseFormUi)
{
    m_ui->setupUi(this);
    setFixedSize(416, 516);
    initCard(m_ui);
}

CYnDataBaseForm::~CYnDataBaseForm()
{
    delete m_ui;
}

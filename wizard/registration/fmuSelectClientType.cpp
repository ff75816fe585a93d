/*
 * Chooses between a legal entity and an individual taxpayer. Row 0 sets Yur, which later limits
 * the taxpayer number length, and Next goes to the format version step.
 */
#include "wizard/registration/fmuSelectClientType.h"

#include "common/RunHandler.h"
#include "wizard/frame/untController.h"

#include "ui_fmuSelectClientType.h"

TfmSelectClientType::TfmSelectClientType(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmSelectClientType>()) {
    ui->setupUi(this);
    // A double click on an entry acts as Next.
    connect(ui->lbClientType, &QListWidget::itemDoubleClicked, this,
            [this] { RunHandler(this, [] { Controller().Next(); }); });
}

TfmSelectClientType::~TfmSelectClientType() = default;

void TfmSelectClientType::OnShow() {
    ui->lbClientType->setCurrentRow(0);
    ui->lbClientType->setFocus();
}

void TfmSelectClientType::Next() {
    Controller().Yur = ui->lbClientType->currentRow() == 0;
    Controller().SetNextPage("TfmFFD");
}

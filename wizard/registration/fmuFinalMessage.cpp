#include "wizard/registration/fmuFinalMessage.h"

#include "wizard/frame/untController.h"

#include "ui_fmuFinalMessage.h"

TfmFinalMessage::TfmFinalMessage(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmFinalMessage>()) {
    ui->setupUi(this);
}

TfmFinalMessage::~TfmFinalMessage() = default;

// The operator-link job wrote the operator's settings before its network
// steps: the end says so, so nobody looks for them in vain.
void TfmFinalMessage::OnShow() {
    const bool written = Controller().IsOFDSettingMode;
    ui->lblOFDWritten->setVisible(written);
    ui->lblOFDWritten->setText(written ? QString::fromUtf8("Настройки ОФД записаны в ККТ.")
                                       : QString());
}

void TfmFinalMessage::Next() {
    Controller().SetNextPage(kConnectDeviceClass);
}

/*
 * Offers the two format versions and preselects the one the register reports. Next stores the
 * choice in the registration data and moves to the operator parameters step. Version 1.2 on a
 * model other than kAnyFirmwareModel, outside the alternative table layout, is checked against the
 * register's firmware version. A firmware version that does not match needs the operator's
 * confirmation, and a refusal throws EAbort, which keeps the wizard on this step.
 */
#include "wizard/registration/fmuFFD.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegSteps.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuFFD.h"

namespace {
// The model that takes every format version whatever its firmware says.
constexpr int kAnyFirmwareModel = 152;

// Firmware that is known to take ФФД 1.2.
bool FirmwareReadyFor12(const QString& version) {
    // Any version starting with D passes, as do exactly C.4, C.3 and E.3; for example "C.2" and
    // "E.4" fail.
    return version.startsWith(QLatin1Char('D')) || version == QLatin1String("C.4") ||
           version == QLatin1String("C.3") || version == QLatin1String("E.3");
}
} // namespace

TfmFFD::TfmFFD(QWidget* parent) : TParamPage(parent), ui(std::make_unique<Ui::TfmFFD>()) {
    ui->setupUi(this);
    ui->cbFFD->addItem(QString::fromUtf8("ФФД 1.05"), int(Ledgra::FFDVersion::V1_05));
    ui->cbFFD->addItem(QString::fromUtf8("ФФД 1.2"), int(Ledgra::FFDVersion::V1_2));
}

TfmFFD::~TfmFFD() = default;

void TfmFFD::OnShow() {
    // Index 0 (1.05) is selected before the register is read, so the list still shows a defined
    // choice if the read throws.
    ui->cbFFD->setCurrentIndex(0);
    NetSteps::TDisconnectGuard disconnect;
    // findData gives -1 for a reported version that is not in the list, and qMax then falls back
    // to the first item.
    ui->cbFFD->setCurrentIndex(qMax(0, ui->cbFFD->findData(ReadFFDVersion())));
}

void TfmFFD::Next() {
    const int code = ui->cbFFD->currentData().toInt();
    {
        NetSteps::TDisconnectGuard disconnect;
        TLedgra& d = WizardDriver();
        CheckResult(d.GetDeviceMetrics());
        if (d.UModel() != kAnyFirmwareModel && !AltTableLayout()) {
            CheckResult(d.GetECRStatus());
            if (!FirmwareReadyFor12(d.ECRSoftVersion()) && code == Ledgra::FFDVersion::V1_2 &&
                !AskOkCancel(
                    this, QString::fromUtf8("Внимание!"),
                    QString::fromUtf8("Установленная в ККТ версия прошивки\r\nскорее всего "
                                      "несовместима ФФД 1.2\r\nВы уверены, что хотите "
                                      "продолжить?"),
                    QMessageBox::Warning, true))
                throw EAbort();
        }
    }
    Controller().RegParams.FFD = code;
    Controller().SetNextPage("TfmOFDParams");
}

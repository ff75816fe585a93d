/*
 * Closes the fiscal storage's archive as soon as the step is shown and reports the result in the
 * status line. In X5 mode, a successful close also gathers the closing document's details from the
 * register into FX5Params. It then shows a factory-code field and a save button, which writes
 * those details to a text file the operator picks. Next returns to the job list.
 */
#include "wizard/registration/fmuCloseFN.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuCloseFN.h"

#include <QFileDialog>

namespace {

void ShowStatus(QLabel* label, const QString& text, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->setText(text);
}

QString ReadFnField(int field) {
    return TableReadStr(Ledgra::DeviceTable::Fn, 1, field).trimmed();
}

} // namespace

TfmCloseFN::TfmCloseFN(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmCloseFN>()) {
    ui->setupUi(this);
    // The X5 controls start hidden and are hidden again on every show, so they appear only after a
    // successful close in X5 mode.
    ShowX5Controls(false);
    connect(ui->btnSaveX5, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnSaveX5Click(); }); });
}

TfmCloseFN::~TfmCloseFN() = default;

void TfmCloseFN::ShowX5Controls(bool visible) {
    ui->lblFactoryCode->setVisible(visible);
    ui->edtFactoryCode->setVisible(visible);
    ui->btnSaveX5->setVisible(visible);
}

// The cashier step before this one was the confirmation: the archive is
// closed at once, and a refusal is shown in the status line.
void TfmCloseFN::OnShow() {
    ShowX5Controls(false);
    NetSteps::TDisconnectGuard disconnect;
    TLedgra& d = WizardDriver();
    // The code is checked here rather than through CheckResult, so a refusal shows as a red status
    // line instead of an error. The X5 data is then not read, and the save controls stay hidden.
    const int code = d.FNCloseFiscalMode();
    if (code != 0) {
        ShowStatus(ui->lblStatus,
                   QStringLiteral("Ошибка при закрытии архива ФН: %1, %2")
                       .arg(d.ResultCode())
                       .arg(d.ResultCodeDescription()),
                   QColor(255, 0, 0));
        return;
    }
    ShowStatus(ui->lblStatus, QStringLiteral("Архив ФН успешно закрыт "), QColor(0, 0, 0));
    if (!Controller().X5Mode)
        return;
    // A failed read raises out of OnShow, and the save controls stay hidden because they are shown
    // only after the read.
    ReadX5Params();
    ShowX5Controls(true);
}

void TfmCloseFN::ReadX5Params() {
    using namespace Ledgra;
    TLedgra& d = WizardDriver();
    TX5CloseFNRec r;
    // The document number and fiscal sign are read before any other driver call.
    r.DocNumber = d.DocumentNumber();
    r.FiscalSign = d.FiscalSignAsString();
    r.Address = ReadFnField(FnField::Address);
    r.PayPlace = ReadFnField(FnField::PayPlace);
    r.UserName = ReadFnField(FnField::User);
    r.INN = ReadFnField(FnField::Inn);
    r.RNM = ReadFnField(FnField::Rnm);
    r.KKTSerial = ReadFnField(FnField::KktSerial);
    r.FFD = ReadFFDVersion();
    r.Cashier = ReadFnField(FnField::Cashier);
    // The cashier's INN is always left empty.
    r.CashierINN.clear();
    r.FNSerial = ReadFnField(FnField::FnSerial);
    CheckResult(d.FNGetStatus());
    // FNGetStatus runs first. The closing document is then found by its number to take its date
    // and time.
    d.SetDocumentNumber(r.DocNumber);
    CheckResult(d.FNFindDocument());
    r.DateTime = QDateTime(d.Date().date(), d.Time().time());
    CheckResult(d.FNGetCurrentSessionParams());
    r.SessionNumber = d.SessionNumber();
    // The record is stored only after every read succeeded; a failure keeps the earlier record.
    FX5Params = r;
}

void TfmCloseFN::btnSaveX5Click() {
    // The suggested name is built from the document date, the archive-close kind, the typed
    // factory code and the register's serial. The operator can change it in the dialog.
    const QString name = X5FileName(FX5Params.DateTime.date(), kX5DocCloseFN,
                                    ui->edtFactoryCode->text(), FX5Params.KKTSerial);
    QFileDialog dlgSave(this, QString(), QString(), QStringLiteral("*.txt"));
    dlgSave.setObjectName(QStringLiteral("dlgSaveX5"));
    dlgSave.setAcceptMode(QFileDialog::AcceptSave);
    dlgSave.setDefaultSuffix(QStringLiteral("txt"));
    dlgSave.selectFile(name);
    // Cancelling, or accepting with no file, writes nothing.
    if (dlgSave.exec() != QDialog::Accepted || dlgSave.selectedFiles().isEmpty())
        return;
    SaveX5CloseFN(dlgSave.selectedFiles().constFirst(), FX5Params);
}

void TfmCloseFN::Next() {
    // There is no check here: the wizard returns to the job list whether or not the close
    // succeeded.
    Controller().SetNextPage("TfmSelectWorkType");
}

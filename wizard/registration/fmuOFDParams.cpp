/*
 * Edits the operator and marking-server connection fields of the registration. OnShow refills the
 * template list and fills each field from the registration data, or from the register's tables
 * when the value is empty or zero. It then records the shown values as defaults and attaches the
 * template list handler. Choosing a template shows its values, the first entry restores the
 * defaults, and templates can be opened from or saved to XML files. Next validates the fields,
 * stores them and, in the operator-link job, writes them to the register before the network type
 * step; otherwise it goes to user parameters.
 */
#include "wizard/registration/fmuOFDParams.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegChecks.h"
#include "wizard/registration/untRegistration.h"
#include "wizard/search/untStepControls.h"

#include "ui_fmuOFDParams.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QScopeGuard>

namespace {

// Text made only of whitespace counts as blank.
bool Blank(const QLineEdit* edit) {
    return edit->text().trimmed().isEmpty();
}

// "Введите значение "<field>"!" when a required field is empty.
void Require(bool present, const char* field) {
    // Throwing EError means the first missing field stops Next, so the checks after it are not
    // reached.
    if (!present)
        throw EError(QString::fromUtf8("Введите значение \"%1\"!").arg(QString::fromUtf8(field)));
}
} // namespace

TfmOFDParams::TfmOFDParams(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmOFDParams>()) {
    ui->setupUi(this);
    // Only the marking server port is limited to digits; the operator port is converted in Next
    // through StrToIntChecked.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    ui->edtPortKM->setValidator(new QRegularExpressionValidator(digits, ui->edtPortKM));
    // Entry 0 is a fixed placeholder; template N sits at index N and comes from
    // FTemplateFiles[N-1].
    ui->cbTemplates->addItem(QString::fromUtf8("--Выбрать шаблон--"));
    connect(ui->btnOpenTemplate, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnOpenTemplateClick(); }); });
    connect(ui->btnSaveTemplate, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnSaveTemplateClick(); }); });
}

TfmOFDParams::~TfmOFDParams() = default;

// Field order follows TOFDTemplate, and ShowValues writes the same nine fields back.
TOFDTemplate TfmOFDParams::ShownValues() const {
    return {ui->edtOFDServer->text(), ui->edtOFDPort->text(), ui->edtOFDName->text(),
            ui->edtOFDUrl->text(),    ui->edtOFDINN->text(),  ui->edtTaxOfficeURL->text(),
            ui->edtServerKM->text(),  ui->edtPortKM->text(),  ui->edtSenderEmail->text()};
}

void TfmOFDParams::ShowValues(const TOFDTemplate& v) {
    ui->edtOFDServer->setText(v.OFDServer);
    ui->edtOFDPort->setText(v.OFDPort);
    ui->edtOFDName->setText(v.OFDName);
    ui->edtOFDUrl->setText(v.OFDUrl);
    ui->edtOFDINN->setText(v.INNOFD);
    ui->edtTaxOfficeURL->setText(v.TaxOfficeURL);
    ui->edtServerKM->setText(v.ServerKM);
    ui->edtPortKM->setText(v.PortKM);
    ui->edtSenderEmail->setText(v.SenderEmail);
}

void TfmOFDParams::FillTemplateList() {
    // The handler is detached first, so clearing and refilling the list does not trigger
    // cbTemplatesChange; OnShow attaches it again.
    disconnect(FTemplateHandler);
    FTemplateFiles = ListOFDTemplates(OFDTemplateFolders());
    // Everything after the placeholder is removed, so repeated calls do not duplicate entries.
    while (ui->cbTemplates->count() > 1)
        ui->cbTemplates->removeItem(1);
    for (const QString& file : FTemplateFiles)
        ui->cbTemplates->addItem(OFDTemplateName(file));
    ui->cbTemplates->setCurrentIndex(0);
}

void TfmOFDParams::OnShow() {
    FillTemplateList();
    // Whatever the register answers, the fields shown become the defaults
    // and the list starts answering only now.
    auto attach = qScopeGuard([this] {
        FDefaults = ShownValues();
        // The connection is kept in FTemplateHandler so that FillTemplateList can detach it before
        // the next refill.
        FTemplateHandler =
            connect(ui->cbTemplates, &QComboBox::currentIndexChanged, this, [this](int index) {
                RunHandler(this, [this, index] { cbTemplatesChange(index); });
            });
    });
    FillFields();
}

void TfmOFDParams::FillFields() {
    const TController& c = Controller();
    const TRegParams& r = c.RegParams;
    // The marking server fields are used only with format 1.2.
    const bool km = r.FFD == Ledgra::FFDVersion::V1_2;
    SetEditEnabled(ui->edtOFDServer, r.OFDEnabled);
    SetEditEnabled(ui->edtOFDPort, r.OFDEnabled);
    for (QLabel* label : {ui->lblServerKM, ui->lblPortKM})
        label->setEnabled(km);
    SetEditEnabled(ui->edtServerKM, km);
    SetEditEnabled(ui->edtPortKM, km);

    // Disconnect runs on every exit from FillFields, including a throw from a table read.
    auto endConnection = qScopeGuard([] { WizardDriver().Disconnect(); });
    // Without the operator table there is nothing to read; an earlier job's
    // server must not be carried over into this one's data.
    if (!r.OFDServer.isEmpty())
        ui->edtOFDServer->setText(r.OFDServer);
    else
        ui->edtOFDServer->setText(r.OFDEnabled ? TableReadStr(19, 1, 1) : QString());
    // A zero port means not set; without the operator table the field is left empty rather than
    // showing 0.
    if (r.OFDPort != 0)
        ui->edtOFDPort->setText(QString::number(r.OFDPort));
    else
        ui->edtOFDPort->setText(r.OFDEnabled ? QString::number(TableReadInt(19, 1, 2)) : QString());
    // These three fields fall back to table reads whether or not the operator table is present.
    ui->edtOFDName->setText(!r.OFDName.isEmpty() ? r.OFDName : TableReadStr(18, 1, 10));
    ui->edtOFDUrl->setText(!r.OFDUrl.isEmpty() ? r.OFDUrl : TableReadStr(18, 1, 11));
    ui->edtOFDINN->setText(!r.OFDINN.isEmpty() ? r.OFDINN : TableReadStr(18, 1, 12));
    // TaxServiceSite is both the default here and the value Next compares against.
    ui->edtTaxOfficeURL->setText(!r.TaxOfficeURL.isEmpty() ? r.TaxOfficeURL : TaxServiceSite());
    if (km) {
        ui->edtServerKM->setText(!r.ServerKM.isEmpty() ? r.ServerKM : TableReadStr(19, 1, 5));
        // A zero stored port falls back to the register's value, and that number is shown even
        // when the register gives 0.
        ui->edtPortKM->setText(QString::number(r.PortKM != 0 ? r.PortKM : TableReadInt(19, 1, 6)));
    }
    ui->edtSenderEmail->setText(!r.SenderEmail.isEmpty() ? r.SenderEmail
                                                         : TableReadStrOpt(18, 1, 15));
}

void TfmOFDParams::cbTemplatesChange(int index) {
    // Index 0 restores FDefaults, which were captured at the end of OnShow.
    if (index == 0) {
        ShowValues(FDefaults);
        return;
    }
    // An index past the file list is ignored.
    if (index - 1 >= FTemplateFiles.size())
        return;
    // A template that cannot be read leaves the fields unchanged.
    if (const auto values = ReadOFDTemplate(FTemplateFiles[index - 1]))
        ShowValues(*values);
}

void TfmOFDParams::btnOpenTemplateClick() {
    QFileDialog dlgOpen(this, QString(), OFDTemplateWriteFolder(), QStringLiteral("*.xml"));
    dlgOpen.setObjectName(QStringLiteral("dlgOpenTemplate"));
    dlgOpen.setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen.setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog or an empty selection changes nothing.
    if (dlgOpen.exec() != QDialog::Accepted || dlgOpen.selectedFiles().isEmpty())
        return;
    if (const auto values = ReadOFDTemplate(dlgOpen.selectedFiles().constFirst()))
        ShowValues(*values);
}

void TfmOFDParams::btnSaveTemplateClick() {
    QFileDialog dlgSave(this, QString(), OFDTemplateWriteFolder(), QStringLiteral("*.xml"));
    dlgSave.setObjectName(QStringLiteral("dlgSaveTemplate"));
    dlgSave.setAcceptMode(QFileDialog::AcceptSave);
    dlgSave.setDefaultSuffix(QStringLiteral("xml"));
    if (dlgSave.exec() != QDialog::Accepted || dlgSave.selectedFiles().isEmpty())
        return;
    WriteOFDTemplate(dlgSave.selectedFiles().constFirst(), ShownValues());
    // The new template is offered at once; the fields stay as they are.
    const QSignalBlocker quiet(ui->cbTemplates);
    FillTemplateList();
}

void TfmOFDParams::Next() {
    TRegParams& r = Controller().RegParams;
    if (r.OFDEnabled) {
        // Server and port are required only when the register has the operator table.
        Require(!Blank(ui->edtOFDServer), "Сервер ОФД");
        Require(!Blank(ui->edtOFDPort), "Порт сервера ОФД");
    }
    Require(!Blank(ui->edtOFDName), "Имя ОФД");
    Require(!Blank(ui->edtOFDUrl), "URL ОФД");
    Require(!Blank(ui->edtOFDINN), "ИНН ОФД");
    Require(!Blank(ui->edtTaxOfficeURL), "URL налог. органа");

    // A URL that differs from TaxServiceSite needs confirmation; Cancel is the default button, so
    // pressing Enter does not accept it.
    const QString site = TaxServiceSite();
    if (ui->edtTaxOfficeURL->text() != site) {
        QMessageBox box(
            QMessageBox::Warning, ProgramCaption(),
            QString::fromUtf8("URL налогового органа отличается от \n\"%1\"\nПродолжить?")
                .arg(site),
            QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok)
            throw EError(QString::fromUtf8("Исправьте URL налогового органа"));
    }

    if (r.FFD == Ledgra::FFDVersion::V1_2) {
        Require(!Blank(ui->edtServerKM), "Сервер KM");
        Require(!Blank(ui->edtPortKM), "Порт сервера KM");
    }
    Require(!Blank(ui->edtSenderEmail), "E-mail отправителя");
    if (!IsValidEmail(ui->edtSenderEmail->text()))
        throw EError(QString::fromUtf8("Введен некорректный E-mail отправителя"));

    // The taxpayer number is trimmed before the check; Valid goes on, and the other two results
    // stop Next with their own messages.
    switch (CheckINN(ui->edtOFDINN->text().trimmed())) {
    case TINNCheck::Valid:
        break;
    case TINNCheck::Invalid:
        throw EError(QString::fromUtf8("ИНН ОФД не валидный!"));
    case TINNCheck::NotNumber:
        throw EError(QString::fromUtf8("Ошибка в ИНН ОФД"));
    }

    // The port is required only with the operator table; without it an empty
    // field means no port.
    const int ofdPort =
        Blank(ui->edtOFDPort) && !r.OFDEnabled ? 0 : StrToIntChecked(ui->edtOFDPort->text());
    r.OFDServer = ui->edtOFDServer->text();
    r.OFDPort = ofdPort;
    r.OFDName = ui->edtOFDName->text();
    r.OFDUrl = ui->edtOFDUrl->text();
    r.OFDINN = ui->edtOFDINN->text();
    r.TaxOfficeURL = ui->edtTaxOfficeURL->text();
    r.ServerKM = ui->edtServerKM->text();
    // toInt gives 0 for empty or non-numeric text, so an empty marking port is stored as 0.
    r.PortKM = ui->edtPortKM->text().toInt();
    r.SenderEmail = ui->edtSenderEmail->text();
    // The operator-link job checks the link to the operator typed here, so
    // the register must have it before the network steps.
    if (Controller().IsOFDSettingMode)
        WriteOperatorSettings(r);
    Controller().SetNextPage(Controller().IsOFDSettingMode ? "TfmSelectNetType" : "TfmUserParams");
}

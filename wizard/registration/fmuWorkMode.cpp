/*
 * Shows and collects the tax systems, work modes, extended modes and agent kinds for a
 * registration, plus the re-registration reasons and the time zone. Each row of check boxes is
 * looked up by name prefix plus bit index, so box i stands for bit i of a byte in the registration
 * record. Mask and SetMask convert between a row and its value. OnShow enables boxes by format
 * version and by first registration or re-registration, then fills them from the record, where 255
 * means unset, or from the register. Next validates the choices, may ask about the storage's
 * support, writes the time zone to the register at once, stores the masks and moves to
 * "TfmFiscalizationBefore".
 */
#include "wizard/registration/fmuWorkMode.h"

#include "common/RunHandler.h"
#include "common/fmuReasonCodes.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegSteps.h"
#include "wizard/search/untNetSteps.h"
#include "wizard/search/untStepControls.h"

#include "ui_fmuWorkMode.h"

#include <QRegularExpressionValidator>
#include <QScopeGuard>

namespace {

constexpr int kTaxBits = 6; // bit 3 (ЕНВД) has no box
constexpr int kWorkModeBits = 8;
constexpr int kAgentBits = 7;
constexpr int kAutomaticBit = 2;
// Work modes and extended modes only a register on ФФД 1.2 takes.
constexpr int kFFD12WorkModes = 0xC0;
constexpr int kFFD12WorkModesEx = 0xF0;
// The modes that need the storage's support of the simplified regime.
constexpr int kOSUWorkModes = 0xC0;
constexpr int kOSUWorkModesEx = 0x80;

// Bit i is set when box i exists and is checked; a null entry reads as 0. For example, boxes 0 and
// 2 checked give 5. A disabled box still counts if it is checked.
int Mask(const QList<QCheckBox*>& boxes) {
    int value = 0;
    for (int bit = 0; bit < boxes.size(); ++bit)
        if (boxes[bit] && boxes[bit]->isChecked())
            value |= 1 << bit;
    return value;
}

// Sets the boxes of the bits in `only` from value.
void SetMask(const QList<QCheckBox*>& boxes, int value, int only = 0xFF) {
    // Boxes whose bit is outside only keep their state. For example, only = 0x0F touches bits 0 to
    // 3 and leaves bits 4 to 7 unchanged.
    for (int bit = 0; bit < boxes.size(); ++bit)
        if (boxes[bit] && (only & (1 << bit)))
            boxes[bit]->setChecked(value & (1 << bit));
}

// Enables or disables just the boxes whose bit is set in bits; null entries are skipped.
void EnableBits(const QList<QCheckBox*>& boxes, int bits, bool enabled) {
    for (int bit = 0; bit < boxes.size(); ++bit)
        if (boxes[bit] && (bits & (1 << bit)))
            boxes[bit]->setEnabled(enabled);
}

} // namespace

TfmWorkMode::TfmWorkMode(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmWorkMode>()) {
    ui->setupUi(this);
    // With digits only in the edit, Next can read the whole text with toULongLong; an empty text
    // reads as 0.
    ui->edtReasonCodesEx->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), ui->edtReasonCodesEx));
    // The automat number edit follows box 2 of the work modes.
    connect(ui->chbWorkMode2, &QCheckBox::toggled, this, [this] { UpdateAutomat(); });
    connect(ui->cbTimeZone, &QComboBox::currentIndexChanged, this, [this] { UpdateZoneHint(); });
    connect(ui->btnReasonCodes, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnReasonCodesClick(); }); });
    // Sets the hint for the list's starting index before the page is first shown.
    UpdateZoneHint();
}

TfmWorkMode::~TfmWorkMode() = default;

// An entry is null when no child has that name, yet it keeps its place, so the list index always
// equals the bit.
QList<QCheckBox*> TfmWorkMode::Boxes(const char* prefix, int count) const {
    QList<QCheckBox*> boxes;
    for (int i = 0; i < count; ++i)
        boxes << findChild<QCheckBox*>(QString::fromLatin1(prefix) + QString::number(i));
    return boxes;
}

void TfmWorkMode::UpdateAutomat() {
    SetEditEnabled(ui->edtAutomatNumber, ui->chbWorkMode2->isChecked());
}

// The list's hint names the zone chosen.
void TfmWorkMode::UpdateZoneHint() {
    ui->cbTimeZone->setToolTip(ui->cbTimeZone->currentIndex() < 0
                                   ? QString::fromUtf8("Выберите часовой пояс, если необходимо")
                                   : ui->cbTimeZone->currentText());
}

void TfmWorkMode::btnReasonCodesClick() {
    // A cancelled dialog returns no value and leaves the text as it was.
    if (const auto mask = ReasonCodesDialog()->Execute(ui->edtReasonCodesEx->text()))
        ui->edtReasonCodesEx->setText(*mask);
}

void TfmWorkMode::OnShow() {
    const TRegParams& r = Controller().RegParams;
    const bool rereg = !r.FirstTime;
    const bool ffd12 = r.FFD > Ledgra::FFDVersion::V1_1;
    const auto tax = Boxes("chbTax", kTaxBits);
    const auto modes = Boxes("chbWorkMode", kWorkModeBits);
    const auto modesEx = Boxes("chbWorkModeEx", kWorkModeBits);
    const auto agents = Boxes("chbAgent", kAgentBits);

    // Cleared on every show, so Next writes a time zone only when one is chosen on this visit.
    ui->cbTimeZone->setCurrentIndex(-1);
    EnableBits(modes, kFFD12WorkModes, ffd12);
    EnableBits(modesEx, kFFD12WorkModesEx, ffd12);
    // The reason controls are usable only for a re-registration.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->lblReasonCode, ui->cbReasonCode, ui->lblReasonCodesEx,
                                         ui->edtReasonCodesEx, ui->btnReasonCodes})
        w->setEnabled(rereg);
    const bool agentShown = r.FFD == Ledgra::FFDVersion::V1_05;
    ui->lblAgent->setEnabled(agentShown);
    EnableBits(agents, 0xFF, agentShown);
    // The single reason list is hidden when re-registering on a new storage, though Next still
    // stores its index.
    ui->lblReasonCode->setVisible(rereg && !r.NewFN);
    ui->cbReasonCode->setVisible(rereg && !r.NewFN);
    ui->cbReasonCode->setCurrentIndex(0);
    ui->edtReasonCodesEx->setText(QString::number(r.ReasonCodesEx));

    // On versions before 1.2, only bits 0 to 3 of the extended modes are taken. For example, a
    // stored 0x91 sets just box 0.
    const int exBits = ffd12 ? 0xFF : 0x0F;
    // A value of 255 means the record has no value yet, so the row is cleared.
    SetMask(tax, r.TaxSystem == 255 ? 0 : r.TaxSystem);
    SetMask(modes, r.WorkMode == 255 ? 0 : r.WorkMode);
    // Clears all the extended boxes first, because the next call touches only the bits in exBits.
    SetMask(modesEx, 0);
    SetMask(modesEx, r.WorkModeEx == 255 ? 0 : r.WorkModeEx, exBits);
    ui->edtAutomatNumber->setText(r.AutomatNumber);

    // The guard runs UpdateAutomat on every exit, including the early return and a thrown read, so
    // the number edit's enabled state matches box 2 after the boxes are set.
    auto automat = qScopeGuard([this] { UpdateAutomat(); });
    NetSteps::TDisconnectGuard disconnect;
    // An unset agent value is read from the register.
    SetMask(agents, r.Agent == 255 ? TableReadIntOpt(18, 1, 16) : r.Agent);
    // A first registration stops here. Otherwise the automat number, the extended modes, and any
    // unset modes or tax come from the register.
    if (!rereg)
        return;
    const bool model19 = IsModel19();
    if (r.OFDEnabled && !model19)
        ui->edtAutomatNumber->setText(TableReadStr(24, 1, 1));
    if (!model19)
        SetMask(modesEx, TableReadIntOpt(18, 1, 21), exBits);
    TLedgra& d = WizardDriver();
    // The register's modes and tax are used only when this call returns 0, and only for fields the
    // record leaves at 255.
    if (d.FNGetFiscalizationResult() == 0) {
        if (r.WorkMode == 255)
            SetMask(modes, d.WorkMode());
        if (r.TaxSystem == 255)
            SetMask(tax, d.TaxType());
    }
}

// Asks nothing and returns true unless a box in bits 6 or 7 of the modes (0xC0) or bit 7 of the
// extended modes (0x80) is checked. If the status request is rejected, the firmware warning is
// shown; if the storage reports no support, the storage warning is shown. OK continues in either
// case. Any other answer returns true.
bool TfmWorkMode::ConfirmOSU() {
    if (!(Mask(Boxes("chbWorkMode", kWorkModeBits)) & kOSUWorkModes) &&
        !(Mask(Boxes("chbWorkModeEx", kWorkModeBits)) & kOSUWorkModesEx))
        return true;
    NetSteps::TDisconnectGuard disconnect;
    TLedgra& d = WizardDriver();
    const int code = d.FNGetOSUSupportStatus();
    QString text;
    if (code == int(RC::NotSupported) || code == int(RC::BadParameters))
        text = QString::fromUtf8(
            "Текущая прошивка ККТ \r\nне поддерживает следующие параметры: \r\n ККТ в обществ. "
            "питании,\r\n Опт. торговля с организациями и ИП,\r\n ККТ с торговым "
            "автоматом.\r\nПродолжить в любом случае?");
    else if (d.FNOSUSupportStatus() == Ledgra::OSUSupport::NotSupported)
        text = QString::fromUtf8(
            "ФН не поддерживает ОСУ.\r\nСледующие параметры не поддерживаются:\r\n ККТ в "
            "обществ. питании,\r\n Опт. торговля с организациями и ИП,\r\n ККТ с торговым "
            "автоматом.\r\nПродолжить в любом случае?");
    else
        return true;
    return AskOkCancel(this, QString::fromUtf8("Внимание"), text, QMessageBox::Warning, false);
}

void TfmWorkMode::Next() {
    TRegParams& r = Controller().RegParams;
    const int tax = Mask(Boxes("chbTax", kTaxBits));
    if (tax == 0)
        throw EError(QString::fromUtf8("Внимание!\r\nВыберите систему налогообложения"));
    // Values above 32 bits are cut to their low 32 bits by the cast.
    const quint32 reasonsEx = quint32(ui->edtReasonCodesEx->text().toULongLong());
    // A re-registration on version 1.2 needs at least one extended reason.
    if (r.FFD == Ledgra::FFDVersion::V1_2 && !r.FirstTime && reasonsEx == 0)
        throw EError(QString::fromUtf8(
            "Внимание!\r\nНе выбрана ни один из расширенных кодов\r\nпричин изменения сведений о "
            "ККТ.\r\nЕсли причины нет в списке, укажите \"32. Иные причины\""));
    // Cancel in the question aborts the step without an error message.
    if (!ConfirmOSU())
        throw EAbort();
    // The zone is written before the record changes, as the list index plus 1, so the first entry
    // is written as 1.
    if (ui->cbTimeZone->currentIndex() >= 0) {
        NetSteps::TDisconnectGuard disconnect;
        TableWriteInt(Ledgra::DeviceTable::Regional, 1, Ledgra::RegionalField::TimeZone,
                      ui->cbTimeZone->currentIndex() + 1);
    }
    r.WorkMode = quint8(Mask(Boxes("chbWorkMode", kWorkModeBits)));
    r.WorkModeEx = quint8(Mask(Boxes("chbWorkModeEx", kWorkModeBits)));
    r.TaxSystem = quint8(tax);
    r.AutomatNumber = ui->edtAutomatNumber->text();
    // The list's first entry is stored as code 2.
    r.ReasonCode = ui->cbReasonCode->currentIndex() + 2;
    r.Agent = quint8(Mask(Boxes("chbAgent", kAgentBits)));
    r.ReasonCodesEx = reasonsEx;
    Controller().SetNextPage("TfmFiscalizationBefore");
}

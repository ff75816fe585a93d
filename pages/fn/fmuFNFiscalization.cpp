/*
 * A page that registers or re-registers the register with its FN, and reads the fiscalization
 * result back into the same form. The tax and work-mode check boxes are mirrored into number
 * edits, and Register reads those edits, not the boxes. ReadBack fills the edits and boxes from
 * the driver's answer and adds report lines to the memo. ApplyFormRules ties the INN length, the
 * automat-number edit and the time-zone choice to the current form state. The confirmation and
 * reason-code dialogs are function members, and each step that sends a work mode with OSU bits
 * asks ConfirmOSU first.
 */
#include "pages/fn/fmuFNFiscalization.h"

#include "common/RunHandler.h"
#include "common/fmuReasonCodes.h"
#include "driver/BinUtils.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "pages/report/untStatusReport.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuFNFiscalization.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QScopeGuard>

namespace {

namespace Table = Ledgra::DeviceTable;
namespace RegionalField = Ledgra::RegionalField;
namespace FnField = Ledgra::FnField;
// Register raises the driver timeout to at least this value while a report is built, then puts the
// old value back.
constexpr int kMinBuildTimeout = 10000;

// Hint texts for zones 1 to 11. TimeZoneHint(zone) takes entry zone - 1, and combo index i stands
// for zone i + 1.
constexpr const char* kTimeZoneHints[] = {
    TrNoop("1-я часовая зона (МСК-1, московское время минус 1 час, UTC+2):\r\nКалининградская "
           "область"),
    TrNoop(
        "2-я часовая зона (МСК, московское время, UTC+3):\r\nРеспублика Адыгея (Адыгея), "
        "Республика Дагестан, Донецкая Народная Республика, Республика "
        "Ингушетия,\r\nКабардино-Балкарская Республика, Республика Калмыкия, Карачаево-Черкесская "
        "Республика\r\nРеспублика Карелия, Республика Коми, Республика Крым, Луганская Народная "
        "Республика,\r\nРеспублика Марий Эл, Республика Мордовия, Республика Северная Осетия - "
        "Алания,\r\nРеспублика Татарстан (Татарстан), Чеченская Республика, Чувашская Республика - "
        "Чувашия,\r\nКраснодарский край, Ставропольский край, Архангельская область, Белгородская "
        "область,\r\nБрянская область, Владимирская область, Волгоградская область, Вологодская "
        "область,\r\nВоронежская область, Запорожская область, Ивановская область, Калужская "
        "область,\r\nКировская область, Костромская область, Курская область, Ленинградская "
        "область,\r\nЛипецкая область, Московская область, Мурманская область, Нижегородская "
        "область,\r\nНовгородская область, Орловская область, Пензенская область, Псковская "
        "область,\r\nРостовская область, Рязанская область, Смоленская область, Тамбовская "
        "область,\r\nТверская область, Тульская область, Херсонская область, Ярославская "
        "область,\r\nгорода федерального значения Москва, Санкт-Петербург, Севастополь и Ненецкий "
        "автономный округ"),
    TrNoop(
        "3-я часовая зона (МСК+1, московское время плюс 1 час, UTC+4):\r\nУдмуртская Республика, "
        "Астраханская область, Самарская область, Саратовская область и Ульяновская область"),
    TrNoop("4-я часовая зона (МСК+2, московское время плюс 2 часа, UTC+5):\r\nРеспублика "
           "Башкортостан, Пермский край, Курганская область,\r\nОренбургская область, Свердловская "
           "область, Тюменская область,\r\nЧелябинская область, Ханты-Мансийский автономный округ "
           "- Югра и Ямало-Ненецкий автономный округ"),
    TrNoop("5-я часовая зона (МСК+3, московское время плюс 3 часа, UTC+6): Омская область"),
    TrNoop("6-я часовая зона (МСК+4, московское время плюс 4 часа, UTC+7):\r\nРеспублика Алтай, "
           "Республика Тыва, Республика Хакасия, Алтайский край,\r\nКрасноярский край, Кемеровская "
           "область, Новосибирская область и Томская область"),
    TrNoop("7-я часовая зона (МСК+5, московское время плюс 5 часов, UTC+8): Республика Бурятия и "
           "Иркутская область"),
    TrNoop(
        "8-я часовая зона (МСК+6, московское время плюс 6 часов, UTC+9):\r\nРеспублика Саха "
        "(Якутия) (Алданский, Амгинский, Анабарский,\r\nБулунский, Верхневилюйский, Вилюйский, "
        "Горный, Жиганский национальный эвенкийский,\r\nКобяйский, Ленский, Мегино-Кангаласский, "
        "Мирнинский, Намский, Нерюнгринский,\r\nНюрбинский, Олекминский, Оленекский эвенкийский "
        "национальный, Сунтарский,\r\nТаттинский, Томпонский, Усть-Алданский, Усть-Майский, "
        "Хангаласский,\r\nЧурапчинский и Эвено-Бытантайский улусы (районы), город республиканского "
        "значения Якутск), Забайкальский край и Амурская область"),
    TrNoop("9-я часовая зона (МСК+7, московское время плюс 7 часов, UTC+10):\r\nРеспублика Саха "
           "(Якутия) (Верхоянский, Оймяконский и Усть-Янский улусы (районы),\r\nПриморский край, "
           "Хабаровский край и Еврейская автономная область"),
    TrNoop("10-я часовая зона (МСК+8, московское время плюс 8 часов, UTC+11):\r\nРеспублика Саха "
           "(Якутия) (Абыйский, Аллаиховский, Верхнеколымский,\r\nМомский, Нижнеколымский и "
           "Среднеколымский улусы (районы),\r\nМагаданская область, Сахалинская область"),
    TrNoop("11-я часовая зона (МСК+9, московское время плюс 9 часов, UTC+12): Камчатский край и "
           "Чукотский автономный округ"),
};

QString Num(qint64 value) {
    return QString::number(value);
}

// A 64-bit integer typed by the operator; raises the conversion error.
qint64 StrToInt64Checked(const QString& text) {
    // The text is trimmed first, so " 42 " gives 42. A non-integer raises NotInteger quoting the
    // text as typed.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EError(Text(TText::NotInteger, text));
    return value;
}

// The box at list position i sets bit i. For example, boxes 0 and 2 checked give 5.
int Mask(const QList<QCheckBox*>& boxes) {
    int mask = 0;
    for (int bit = 0; bit < boxes.size(); ++bit)
        if (boxes[bit]->isChecked())
            mask |= 1 << bit;
    return mask;
}

// The inverse of Mask. A value of 5 checks boxes 0 and 2 and unchecks the rest; bits beyond the
// list are ignored.
void SetBoxes(const QList<QCheckBox*>& boxes, int value) {
    for (int bit = 0; bit < boxes.size(); ++bit)
        boxes[bit]->setChecked(value & (1 << bit));
}

} // namespace

// FLines is rebuilt on ui->Memo once setupUi has made it. The time zone starts with no choice, so
// no zone is written until one is picked.
TfmFNFiscalization::TfmFNFiscalization(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFNFiscalization>()), FLines(nullptr) {
    ui->setupUi(this);
    FLines = TFNLines(ui->Memo);
    StatusReport::SetReportFont(ui->Memo);
    ui->edtINN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    ui->cbTimeZone->setCurrentIndex(-1);

    // Each tax box carries its own bit number. Bit 3 has no box, so UpdateTaxType never sets it;
    // for example, OSN and PSN checked give 1 + 32 = 33.
    FTaxBoxes = {{ui->chbTaxOSN, 0},
                 {ui->chbTaxUSNIncome, 1},
                 {ui->chbTaxUSNIncomeExpense, 2},
                 {ui->chbTaxESHN, 4},
                 {ui->chbTaxPSN, 5}};
    FWorkModeBoxes = {ui->chbWorkMode0, ui->chbWorkMode1, ui->chbWorkMode2, ui->chbWorkMode3,
                      ui->chbWorkMode4, ui->chbWorkMode5, ui->chbWorkMode6, ui->chbWorkMode7};
    FWorkModeExBoxes = {ui->chbWorkModeEx0, ui->chbWorkModeEx1, ui->chbWorkModeEx2,
                        ui->chbWorkModeEx3, ui->chbWorkModeEx4, ui->chbWorkModeEx5,
                        ui->chbWorkModeEx6, ui->chbWorkModeEx7};
    for (const auto& [box, bit] : FTaxBoxes)
        connect(box, &QCheckBox::clicked, this, [this] { UpdateTaxType(); });
    // A work-mode click updates both number edits, then ApplyFormRules, which also clears the
    // chosen time zone.
    for (QCheckBox* box : FWorkModeBoxes + FWorkModeExBoxes)
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateWorkModes();
            ApplyFormRules();
        });
    connect(ui->cbINNType, &QComboBox::currentIndexChanged, this, [this] { ApplyFormRules(); });
    connect(ui->cbTimeZone, &QComboBox::currentIndexChanged, this,
            [this](int index) { ui->cbTimeZone->setToolTip(TimeZoneHint(index + 1)); });

    Confirm = [this](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Warning, ProgramCaption(), caption,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setInformativeText(text);
        // Cancel is the default here, so pressing Enter does not confirm a warning.
        box.setDefaultButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    };
    // Whatever the dialog returns is tested and dereferenced by btnReasonCodesClick. An empty
    // result keeps the edit as it was.
    EditReasonCodes = [](const QString& maskText) {
        return ReasonCodesDialog()->Execute(maskText);
    };

    ConnectButton(ui->btnFNBeginRegistrationReport,
                  [this] { btnFNBeginRegistrationReportClick(); });
    ConnectButton(ui->btnFNBuildRegistrationReport, [this] { Register(false); });
    ConnectButton(ui->btnFNBuildReregistrationReport, [this] { Register(true); });
    ConnectButton(ui->btnFNGetFiscalizationResult, [this] { ReadBack(false); });
    ConnectButton(ui->btnFNGetFiscalizationResultByNumber, [this] { ReadBack(true); });
    ConnectButton(ui->btnFNGetDocumentAsString, [this] { btnFNGetDocumentAsStringClick(); });
    ConnectButton(ui->btnFNRequestRegistrationTLV, [this] { btnFNRequestRegistrationTLVClick(); });
    ConnectButton(ui->btnReasonCodes, [this] { btnReasonCodesClick(); });
    // Run once at start so the automat-number edit and the INN length match the initial boxes and
    // combo.
    ApplyFormRules();
}

TfmFNFiscalization::~TfmFNFiscalization() = default;

void TfmFNFiscalization::WidenReportTypeList() {
    // The report types are long: the open list shows them whole.
    int width = 0;
    for (int i = 0; i < ui->cbReportType->count(); ++i)
        width = std::max(width, ui->cbReportType->fontMetrics().horizontalAdvance(
                                    ui->cbReportType->itemText(i)));
    // The extra 10 leaves room beyond the widest item text.
    ui->cbReportType->view()->setMinimumWidth(width + 10);
}

void TfmFNFiscalization::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    // The list can only open on a shown page; its popup view is made on the
    // first show, not at start-up.
    if (!FListWidened) {
        FListWidened = true;
        WidenReportTypeList();
    }
    // Restored settings check the boxes without a click: the codes sent to
    // the register follow the boxes the engineer sees.
    UpdateTaxType();
    UpdateWorkModes();
    ApplyFormRules();
}

// Code 0 gives an empty text, codes 1 to 4 give their names, and any other code gives the
// unknown-code text. Register sends the combo index + 1, so the first item is code 1.
QString TfmFNFiscalization::ReasonCodeToStr(int code) {
    static constexpr const char* kNames[] = {
        TrNoop("Замена ФН"),
        TrNoop("Замена ОФД"),
        TrNoop("Изменение реквизитов"),
        TrNoop("Изменение настроек ККТ"),
    };
    if (code == 0)
        return QString();
    if (code >= 1 && code <= int(std::size(kNames)))
        return Tr(kNames[code - 1]);
    return Tr("Неизвестный код");
}

QString TfmFNFiscalization::TimeZoneHint(int zone) {
    if (zone >= 1 && zone <= int(std::size(kTimeZoneHints)))
        return Tr(kTimeZoneHints[zone - 1]);
    return Tr("Выберите часовой пояс, если необходимо");
}

void TfmFNFiscalization::ApplyFormRules() {
    // A work-mode change asks for the time zone again.
    ui->cbTimeZone->setCurrentIndex(-1);
    // The automat number is used only with work-mode bit 2, which is also when Register writes it.
    ui->edtAutomatNumber->setEnabled(ui->chbWorkMode2->isChecked());
    // INN type index 0 allows 12 characters and every other type 10, the same lengths CheckINN
    // demands. Lowering the limit truncates longer text already in the edit.
    ui->edtINN->setMaxLength(ui->cbINNType->currentIndex() == 0 ? 12 : 10);
}

void TfmFNFiscalization::UpdateTaxType() {
    int mask = 0;
    for (const auto& [box, bit] : FTaxBoxes)
        if (box->isChecked())
            mask |= 1 << bit;
    ui->edtTaxType->setText(Num(mask));
}

void TfmFNFiscalization::UpdateWorkModes() {
    ui->edtWorkMode->setText(Num(Mask(FWorkModeBoxes)));
    ui->edtWorkModeEx->setText(Num(Mask(FWorkModeExBoxes)));
}

// Adds the tax-system lines to the report, then sets the edit and boxes from the value. A set bit
// 3 shows only in the number.
void TfmFNFiscalization::SetTaxSystem(int value) {
    FLines.AddTaxSystem(value);
    ui->edtTaxType->setText(Num(value));
    for (const auto& [box, bit] : FTaxBoxes)
        box->setChecked(value & (1 << bit));
}

void TfmFNFiscalization::SetWorkMode(int value) {
    FLines.AddWorkMode(value, 8);
    ui->edtWorkMode->setText(Num(value));
    SetBoxes(FWorkModeBoxes, value);
}

void TfmFNFiscalization::SetWorkModeEx(int value) {
    FLines.AddWorkModeEx(value, 8);
    ui->edtWorkModeEx->setText(Num(value));
    SetBoxes(FWorkModeExBoxes, value);
}

// Asks only when work-mode bits 6 or 7, or extended bit 7, are checked. A command refused with
// NotSupported or BadParameters gets the firmware text, an FN that reports NotSupported gets the
// FN text, and any other answer proceeds without asking. The answer is the Confirm result.
bool TfmFNFiscalization::ConfirmOSU() {
    if (!ui->chbWorkMode6->isChecked() && !ui->chbWorkMode7->isChecked() &&
        !ui->chbWorkModeEx7->isChecked())
        return true;
    TDriver& d = Driver();
    const int code = d.FNGetOSUSupportStatus();
    QString text;
    if (code == int(RC::NotSupported) || code == int(RC::BadParameters))
        text =
            Tr("Текущая прошивка ККТ \r\nне поддерживает следующие параметры: \r\n ККТ в обществ. "
               "питании,\r\n Опт. торговля с организациями и ИП,\r\n ККТ с торговым "
               "автоматом.\r\nПродолжить в любом случае?");
    else if (d.FNOSUSupportStatus() == Ledgra::OSUSupport::NotSupported)
        text = Tr("ФН не поддерживает ОСУ.\r\nСледующие параметры не поддерживаются:\r\n ККТ в "
                  "обществ. питании,\r\n Опт. торговля с организациями и ИП,\r\n ККТ с торговым "
                  "автоматом.\r\nПродолжить в любом случае?");
    else
        return true;
    return Confirm(Tr("Внимание"), text);
}

// Raises EError before anything is written to the register. The length counted is the edit text's
// character count.
void TfmFNFiscalization::CheckINN() {
    const int length = ui->edtINN->text().size();
    if (ui->cbINNType->currentIndex() == 0) {
        if (length != 12)
            throw EError(Tr("Длина ИНН должна быть 12 символов"));
    } else if (length != 10) {
        throw EError(Tr("Длина ИНН должна быть 10 символов"));
    }
}

void TfmFNFiscalization::btnFNBeginRegistrationReportClick() {
    if (!ConfirmOSU())
        return;
    FLines.Clear();
    TDriver& d = Driver();
    // The report type is the combo's index as it stands.
    d.SetReportTypeInt(ui->cbReportType->currentIndex());
    Check(d.FNBeginRegistrationReport());
}

// ConfirmOSU and CheckINN run before any driver write, so a refusal or a bad INN changes nothing
// on the register. The steps then run in this order: time zone (registration only), the INN, RNM,
// tax and work-mode fields, the automat number, the FN table fields, and finally the report under
// a raised timeout.
void TfmFNFiscalization::Register(bool reregistration) {
    if (!ConfirmOSU())
        return;
    CheckINN();
    TDriver& d = Driver();
    // The zone is written only when one is chosen: index 0 writes zone 1.
    if (!reregistration && ui->cbTimeZone->currentIndex() >= 0)
        d.WriteTableInt(Table::Regional, 1, RegionalField::TimeZone,
                        ui->cbTimeZone->currentIndex() + 1);

    FLines.Clear();
    FLines.AddMemoLine(reregistration ? Tr("Сформировать отчет о перерегистрации")
                                      : Tr("Сформировать отчет о регистрации ККТ"));
    FLines.AddSeparator();
    if (reregistration)
        d.SetRegistrationReasonCode(ui->cbReasonCode->currentIndex() + 1);
    d.SetINN(ui->edtINN->text());
    d.SetKKTRegistrationNumber(ui->edtRNM->text().trimmed());
    d.SetTaxType(StrToIntChecked(ui->edtTaxType->text()));
    d.SetWorkMode(StrToIntChecked(ui->edtWorkMode->text()));

    if (ui->chbWorkMode2->isChecked()) {
        d.SetModelParamNumber(Ledgra::ModelParam::EmbeddedTable);
        Check(d.ReadModelParamValue());
        // The model parameter names the embedded table by number. Its text is converted and
        // becomes the table for the automat-number field.
        const int table = StrToIntChecked(d.ModelParamValue().toString());
        d.SetTableNumber(table);
        d.SetRowNumber(1);
        d.SetFieldNumber(Ledgra::EmbeddedField::AutomatNumber);
        d.SetValueOfFieldString(ui->edtAutomatNumber->text());
        Check(d.WriteTable());
    }

    // Re-registration writes to Table::Fn, while registration writes to the table FSTableNumber
    // reports. Model type 2 skips both table writes.
    const int table = reregistration ? Table::Fn : d.FSTableNumber();
    if (!d.IsModelType2()) {
        d.WriteTableInt(table, 1, FnField::WorkModeEx, Mask(FWorkModeExBoxes));
        if (d.ReadTableInt(Table::Regional, 1, RegionalField::FFDVersion) >
            Ledgra::FFDVersion::V1_05) {
            // The 32 reason bits as the field keeps them; bit 31 is a reason.
            const qint64 mask = StrToInt64Checked(ui->edtReasonCodesEx->text());
            // Keeps the low 32 bits as typed. For example, 2147483648 (bit 31 alone) becomes the
            // int -2147483648 with the same bit pattern.
            d.WriteTableInt(table, 1, FnField::ReasonCodesEx, int(quint32(mask)));
        }
    }

    const int timeout = d.Timeout();
    // The guard puts the old timeout back on return and also when Check raises.
    const auto restore = qScopeGuard([&d, timeout] { d.SetTimeout(timeout); });
    if (timeout < kMinBuildTimeout)
        d.SetTimeout(kMinBuildTimeout);
    Check(reregistration ? d.FNBuildReregistrationReport() : d.FNBuildRegistrationReport());
    FLines.AddLine(Tr("Номер ФД"), Num(d.DocumentNumber()));
    FLines.AddLine(Tr("Фискальный признак"), Num(d.FiscalSign()));
}

// By number, the answer comes from FNGetFiscalizationResultByNumber for the typed registration
// number. Otherwise the last result is used, with the OFD INN and extended work mode filled from
// the FN table when the answer leaves them empty. The form is then refilled from what was read.
void TfmFNFiscalization::ReadBack(bool byNumber) {
    FLines.Clear();
    TDriver& d = Driver();
    QString innOFD;
    int workModeEx = 0;
    if (byNumber) {
        d.SetRegistrationNumber(StrToIntChecked(ui->edtRegistrationNumber->text()));
        Check(d.FNGetFiscalizationResultByNumber());
        innOFD = d.INNOFD();
        workModeEx = d.WorkModeEx();
    } else {
        const int table = d.FSTableNumber();
        Check(d.FNGetFiscalizationResult());
        innOFD = d.INNOFD();
        // Older firmware leaves these out of the answer; the FN table has them.
        if (innOFD.isEmpty() && !d.IsModelType2())
            innOFD = d.ReadTableStr(table, 1, FnField::OfdInn);
        workModeEx = d.WorkModeEx();
        if (workModeEx == 0 && !d.IsModelType2())
            workModeEx = d.ReadTableDef(table, 1, FnField::WorkModeEx, 0);
    }
    FLines.AddMemoLine(byNumber ? Tr("Запрос итогов фискализации ФН по номеру")
                                : Tr("Запрос итогов фискализации ФН"));
    FLines.AddSeparator();
    FLines.AddLine(Tr("ИНН"), d.INN());
    FLines.AddLine(Tr("ИНН ОФД"), innOFD);
    // Only the by-number answer is trimmed before it goes into the INN edit.
    ui->edtINN->setText(byNumber ? d.INN().trimmed() : d.INN());
    FLines.AddLine(Tr("Рег. номер ККТ"), d.KKTRegistrationNumber());
    ui->edtRNM->setText(d.KKTRegistrationNumber().trimmed());
    // setChecked does not emit clicked, so filling the boxes here does not rerun UpdateTaxType or
    // ApplyFormRules. The Set methods set the edits themselves.
    SetTaxSystem(d.TaxType());
    SetWorkMode(d.WorkMode());
    SetWorkModeEx(workModeEx);
    FLines.AddLine(Tr("Дата"), StatusReport::DateText(d.Date()));
    FLines.AddLine(Tr("Время"), StatusReport::TimeText(d.Time()));
    const int reason = d.RegistrationReasonCode();
    FLines.AddLine(Tr("Код причины перерегистрации"),
                   Num(reason) + QStringLiteral(", ") + ReasonCodeToStr(reason));
    FLines.AddRegistrationReasonCodeEx(quint32(d.RegistrationReasonCodeEx()));
    FLines.AddLine(Tr("Номер ФД"), Num(d.DocumentNumber()));
    FLines.AddLine(Tr("Фискальный признак"), Num(d.FiscalSign()));
}

void TfmFNFiscalization::btnFNGetDocumentAsStringClick() {
    TDriver& d = Driver();
    // Asks for the document by registration number, with tag numbers shown in the text.
    d.SetRequestDocumentType(Ledgra::DocumentRequest::ByRegistrationNumber);
    d.SetShowTagNumber(true);
    d.SetRegistrationNumber(StrToIntChecked(ui->edtRegistrationNumber->text()));
    const int code = d.FNGetDocumentAsString();
    FLines.Clear();
    // A refused request leaves the property as an earlier call set it: that
    // text is no answer and is not shown.
    if (code == 0)
        ui->Memo->setPlainText(d.StringForPrinting());
}

void TfmFNFiscalization::btnFNRequestRegistrationTLVClick() {
    TDriver& d = Driver();
    d.SetTagNumber(StrToIntChecked(ui->edtTagNumber->text()));
    d.SetRegistrationNumber(StrToIntChecked(ui->edtRegistrationNumber->text()));
    // The TLV data is shown as hex of its bytes, and only when the request returns 0.
    const int code = d.FNRequestRegistrationTLV();
    FLines.Clear();
    if (code == 0)
        ui->Memo->setPlainText(StrToHex(StringToBytes(d.TLVData())));
}

void TfmFNFiscalization::btnReasonCodesClick() {
    if (const auto text = EditReasonCodes(ui->edtReasonCodesEx->text()))
        ui->edtReasonCodesEx->setText(*text);
}

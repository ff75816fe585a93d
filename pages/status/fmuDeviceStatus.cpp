/*
 * Builds the status page's text reports: each report button passes a lambda to Report, which
 * clears the memo, holds its repaints and runs the lambda while it queries the driver and writes
 * lines. Lines go either straight to FReport or through FLines, which is given FReport and the
 * column widths set here. The fiscal-storage answer is cached in FCapFN for the length of one
 * report and decides which fiscal-memory lines appear. The reset and tables buttons call the
 * driver without touching the memo.
 */
#include "pages/status/fmuDeviceStatus.h"

#include "driver/DeviceFacts.h"
#include "driver/PrinterTypes.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "driver/untUtil.h"
#include "platform/Translation.h"
#include "ui_fmuDeviceStatus.h"

#include <QLocale>
#include <QTextCursor>

using namespace StatusReport;

namespace {

// Widths handed to FLines together with FReport: one for plain label lines, one for yes/no lines
// and one for separators.
constexpr int kLineWidth = 26;
constexpr int kBoolWidth = 33;
constexpr int kSeparatorWidth = 40;

// The bits of the SKNO status, bit 0 first.
const char* const kSKNOBits[] = {
    "Занят",
    "СКЗИ",
    "Соединение с сервером",
    "Запрет обслуживания по окончанию сертификата СКЗИ",
    "Запрет обслуживания по не переданным суточным (сменным) отчетам (Z-отчетам)",
    "Запрет обслуживания по переполнению памяти СКНО",
    "Идентификация прошла успешно",
    "Смена открыта",
    "Не завершена процедура по переданному документу",
    "Наличие в памяти СКНО не переданных документов",
    "Превышен максимальный размер электронного кассового документа",
    "СКНО исправно",
};

// Text for a key update result code. Zero means success: the count of updated keys is the part of
// status above CountShift, put in place of the format's %d by a plain replace. Codes without a
// text of their own fall back to the fiscal-storage error description.
QString UpdateKeysResultText(int code, int status) {
    switch (code) {
    case 0:
        return Tr("ОБНОВЛЕНО КЛЮЧЕЙ: %d, ОШИБОК НЕТ")
            .replace(QLatin1String("%d"), Num(status >> Ledgra::KeyUpdateStatus::CountShift));
    case Ledgra::KeyUpdateResult::NotNeeded:
        return Tr("Обновление не производилось, потому что не требуется");
    case Ledgra::KeyUpdateResult::NoLink:
        return Tr("Нет связи с сервером АС ОКП");
    default:
        return GetFNErrorDescription(code);
    }
}

// The urgent bit is tested first, so a status with both bits set reads as urgent. With neither bit
// set the text is empty, and the caller's line ends right after the comma.
QString UpdateKeysStatusText(int status) {
    if (status & Ledgra::KeyUpdateStatus::NotDoneUrgent)
        return Tr("Требуется срочное обновление");
    if (status & Ledgra::KeyUpdateStatus::NotDone)
        return Tr("Требуется обновление");
    return QString();
}

} // namespace

// FReport is declared before FLines, so it is built first with no memo and only then handed to
// FLines. The memo exists only after setupUi, so FReport is assigned its real memo afterwards.
TfmDeviceStatus::TfmDeviceStatus(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmDeviceStatus>()),
      FLines(FReport, kLineWidth, kBoolWidth, kSeparatorWidth) {
    ui->setupUi(this);
    FReport = TReport(ui->Memo);
    // Reports are aligned in columns.
    SetReportFont(ui->Memo);

    ConnectButton(ui->btnEcrStatus, [this] { btnEcrStatusClick(); });
    ConnectButton(ui->btnShortEcrStatus, [this] { btnShortEcrStatusClick(); });
    ConnectButton(ui->btnDeviceMetrics, [this] { btnDeviceMetricsClick(); });
    ConnectButton(ui->btnResetPrinter, [this] { btnResetPrinterClick(); });
    ConnectButton(ui->btnGetModelParams, [this] { btnGetModelParamsClick(); });
    ConnectButton(ui->btnDriverVersion, [this] { btnDriverVersionClick(); });
    ConnectButton(ui->btnTables, [this] { btnTablesClick(); });
    ConnectButton(ui->btnErrorList, [this] { btnErrorListClick(); });
    ConnectButton(ui->btnSerial, [this] { btnSerialClick(); });
}

TfmDeviceStatus::~TfmDeviceStatus() = default;

// Line builders

void TfmDeviceStatus::AddText(const QString& line) {
    FReport.AddText(line);
}

void TfmDeviceStatus::AddMemoLine(const QString& text) {
    FReport.AddMemoLine(text);
}

void TfmDeviceStatus::AddLineWidth(const QString& label, const QString& value, int width) {
    FReport.AddLineWidth(label, value, width);
}

// AddLine, AddBool, AddSeparator and AddHeader go through FLines and this page's widths; AddText,
// AddMemoLine and AddLineWidth write to FReport directly.
void TfmDeviceStatus::AddLine(const QString& label, const QString& value) {
    FLines.AddLine(label, value);
}

void TfmDeviceStatus::AddBool(const QString& label, bool flag) {
    FLines.AddBool(label, flag);
}

void TfmDeviceStatus::AddSeparator() {
    FLines.AddSeparator();
}

void TfmDeviceStatus::ClearMemo() {
    FReport.Clear();
}

void TfmDeviceStatus::AddHeader(const QString& title) {
    FLines.AddHeader(title);
}

void TfmDeviceStatus::Report(const std::function<void()>& build) {
    // The guard is built before the memo is cleared, so neither the clearing nor each added line
    // is painted one by one. Its destructor also runs when build throws: it puts the caret at the
    // start and restores the earlier updates-enabled state rather than forcing it on.
    struct HeldUpdates {
        QPlainTextEdit* memo;
        bool enabled;
        explicit HeldUpdates(QPlainTextEdit* m) : memo(m), enabled(m->updatesEnabled()) {
            memo->setUpdatesEnabled(false);
        }
        ~HeldUpdates() {
            memo->moveCursor(QTextCursor::Start);
            memo->setUpdatesEnabled(enabled);
        }
    } held(ui->Memo);
    // Forgetting the cached answer makes the first CapFN call of this report ask the register, and
    // later calls in the same report reuse that answer.
    FCapFN.reset();
    ClearMemo();
    build();
}

bool TfmDeviceStatus::CapFN() {
    // The answer cannot change while one report is built; asking once spares
    // the register a round trip per marked line.
    if (!FCapFN)
        FCapFN = Driver().CapFN();
    return *FCapFN;
}

// Report blocks

void TfmDeviceStatus::AddDeviceFlags() {
    // The shared flag block gets CapFN as a callback, so it uses the answer cached for this report
    // instead of asking the driver itself.
    StatusReport::AddDeviceFlags(FLines, Driver(),
                                 Tr("Флаги") + QLatin1Char(' ') + Tr("кассовой техники"),
                                 [this] { return CapFN(); });
}

void TfmDeviceStatus::AddSKNOStatus(int status) {
    // Bit n of status maps to entry n of kSKNOBits, twelve entries in all. For status 0x0081 bits
    // 0 and 7 read yes and the other ten read no. Bits above 11 are not listed.
    AddText(Tr("Статус СКНО:") + QLatin1Char(' ') + Hex(status, 4) + QLatin1Char('h'));
    for (int bit = 0; bit < int(std::size(kSKNOBits)); ++bit)
        AddText(Tr(kSKNOBits[bit]) + QStringLiteral(": ") + BoolToYesNo(status & (1 << bit)));
}

// Buttons

void TfmDeviceStatus::btnEcrStatusClick() {
    // Every value read below comes from the answer this one status query stored in the driver.
    Report([this] {
        TDriver& d = Driver();
        Check(d.GetECRStatus());
        AddHeader(Tr(" Запрос состояния:"));
        AddText(Tr(" Режим: "));
        AddText(ModeLine("  %1, %2", d));
        AddSeparator();

        AddLine(Tr("Версия ПО"), d.ECRSoftVersion());
        AddLine(Tr("Сборка ПО"), Num(d.ECRBuild()));
        AddLine(Tr("Дата ПО"), DateText(d.ECRSoftDate()));
        // These fiscal-memory lines, like the others guarded by CapFN below, appear only when
        // CapFN is false.
        if (!CapFN()) {
            AddSeparator();
            AddLine(Tr("Версия ПО ФП"), d.FMSoftVersion());
            AddLine(Tr("Сборка ПО ФП"), Num(d.FMBuild()));
            AddLine(Tr("Дата ПО ФП"), DateText(d.FMSoftDate()));
        }

        AddSeparator();
        AddLine(Tr("Подрежим"), AdvancedMode(d));
        AddLine(Tr("Статус режима"), Num(d.ECRModeStatus()));
        AddLine(Tr("Номер ККМ в зале"), Num(d.LogicalNumber()));
        AddLine(Tr("Номер документа"), Num(d.OpenDocumentNumber()));
        // The port number is shown twice: once as a number and once by the name InterfaceName
        // gives it.
        AddLine(Tr("Интерфейс подключения"),
                Num(d.PortNumber()) + QStringLiteral(", ") + InterfaceName(d.PortNumber()));
        if (!CapFN()) {
            AddLine(Tr("Количество фискализаций"), Num(d.RegistrationNumber()));
            AddLine(Tr("Осталось фискализаций"), Num(d.FreeRegistration()));
        }
        AddLine(Tr("Последняя закрытая смена"), Num(d.SessionNumber()));
        if (!CapFN())
            AddLine(Tr("Свободных записей в ФП"), Num(d.FreeRecordInFM()));
        AddLine(Tr("Дата"), DateText(d.Date()));
        AddLine(Tr("Время"), TimeText(d.Time()));
        AddLine(Tr("Заводской номер"), GetSerialNumber(d.SerialNumber()));
        AddLine(Tr("ИНН"), GetINN(d.INN()));

        AddDeviceFlags();

        if (!CapFN()) {
            AddSeparator();
            AddLine(Tr("Флаги ФП"), HexDec(d.FMFlags(), 2));
            AddSeparator();
            for (const FlagLine& f : FMFlags())
                AddBool(Tr(f.label), FlagValue(f, d));
        }

        // Cash core flags marked noFN are skipped when CapFN is true; the rest are shown whenever
        // the register reports CapCashCore.
        if (d.CapCashCore()) {
            AddSeparator();
            for (const FlagLine& f : CashCoreFlags())
                if (!f.noFN || !CapFN())
                    AddBool(Tr(f.label), FlagValue(f, d));
            if (!CapFN())
                AddLine(Tr("Тип последней записи ФП"),
                        d.LastFMRecordType() == 0 ? Tr("Фиск./активиз. ЭКЛЗ") : Tr("Сменный итог"));
        }

        AddSeparator();
        // The separator is written even when the register has no SKNO, so the report always ends
        // with one.
        if (d.CapSKNO())
            AddSKNOStatus(d.SKNOStatus());
    });
}

void TfmDeviceStatus::btnShortEcrStatusClick() {
    Report([this] {
        TDriver& d = Driver();
        Check(d.GetShortECRStatus());
        AddHeader(Tr(" Краткий запрос состояния:"));
        AddText(Tr(" Режим: "));
        AddText(ModeLine(" %1, %2", d));
        AddSeparator();

        AddLine(Tr("Подрежим"), AdvancedMode(d));
        AddLine(Tr("Статус режима"), Num(d.ECRModeStatus()));
        AddLine(Tr("Количество операций в чеке"), Num(d.QuantityOfOperations()));
        // Voltages use the default locale's decimal separator and two decimals, so 12.3 shows as
        // 12.30 or 12,30.
        AddLine(Tr("Напряжение батареи, В"), QLocale().toString(d.BatteryVoltage(), 'f', 2));
        AddLine(Tr("Напряжение источника, В"), QLocale().toString(d.PowerSourceVoltage(), 'f', 2));
        AddLine(Tr("Предыдущий режим ККТ"), Num(d.PreviousECRMode()));
        AddLine(Tr("Температура ТПГ"), Num(d.PrinterHeadTemperature()));
        // The key update lines appear only for the model matching kKeyStatusModelId. The count
        // line repeats the part of status above CountShift that the success text also uses.
        if (d.GetModelID() == Ledgra::kKeyStatusModelId) {
            const int code = d.UpdateKeysResultCode();
            const int status = d.UpdateKeysStatus();
            AddLine(Tr("Код ошибки при обновлении ключей"),
                    Num(code) + QStringLiteral(", ") + UpdateKeysResultText(code, status));
            AddLine(Tr("Статус обновления ключей"),
                    Num(status) + QStringLiteral(", ") + UpdateKeysStatusText(status));
            AddLine(Tr("Кол-во обновленных ключей"),
                    Num(status >> Ledgra::KeyUpdateStatus::CountShift));
        }
        if (d.CapLastPrintResult())
            AddLine(Tr("Результат последней печати"), Num(d.LastPrintResult()));
        AddDeviceFlags();
        AddSeparator();
    });
}

void TfmDeviceStatus::btnDeviceMetricsClick() {
    Report([this] {
        TDriver& d = Driver();
        Check(d.GetDeviceMetrics());
        AddHeader(Tr(" Параметры принтера:"));
        AddText(Tr(" Кодовая страница    : ") + Num(d.UCodePage()) + QStringLiteral(", ") +
                d.UCodePageText());
        AddText(Tr(" Описание устройства : ") + d.UDescription());
        AddText(Tr(" Версия протокола    : ") + Num(d.UMajorProtocolVersion()));
        AddText(Tr(" Подверсия протокола : ") + Num(d.UMinorProtocolVersion()));
        AddText(Tr(" Тип устройства      : ") + Num(d.UMajorType()));
        AddText(Tr(" Подтип устройства   : ") + Num(d.UMinorType()));
        AddText(Tr(" Модель устройства   : ") + Num(d.UModel()));
    });
}

// Resets the register directly; the memo keeps the previous report.
void TfmDeviceStatus::btnResetPrinterClick() {
    Driver().ResetECR();
}

void TfmDeviceStatus::btnGetModelParamsClick() {
    Report([this] {
        TDriver& d = Driver();
        Check(d.GetDeviceMetrics());
        AddHeader(Tr(" Параметры Модели:"));
        // Parameters are read by index from 0 to count-1. The first failing read ends the list and
        // keeps the lines written before it.
        const int count = d.ModelParamCount();
        for (int index = 0; index < count; ++index) {
            d.SetModelParamIndex(index);
            if (d.ReadModelParam() != 0)
                break;
            const QVariant value = d.ModelParamValue();
            // The number is right-justified to four characters, so parameter 7 yields three
            // blanks, then "7. " and its description. Boolean values print as yes/no text and
            // others in their string form, against a 44-character label column.
            const QString label = Num(d.ModelParamNumber()).rightJustified(4) +
                                  QStringLiteral(". ") + d.ModelParamDescription();
            AddLineWidth(label,
                         value.typeId() == QMetaType::Bool ? BoolToYesNo(value.toBool())
                                                           : value.toString(),
                         44);
        }
    });
}

void TfmDeviceStatus::btnDriverVersionClick() {
    Report([this] {
        TDriver& d = Driver();
        AddHeader(Tr(" Версия драйвера:"));
        // The driver's own version needs no device query, so no status call comes before these
        // lines.
        constexpr int width = 14;
        AddLineWidth(Tr("Версия"), Num(d.DriverMajorVersion()), width);
        AddLineWidth(Tr("Подверсия"), Num(d.DriverMinorVersion()), width);
        AddLineWidth(Tr("Релиз"), Num(d.DriverRelease()), width);
        AddLineWidth(Tr("Сборка"), Num(d.DriverBuild()), width);
        AddLineWidth(Tr("Полная версия"), d.DriverVersion(), width);
    });
}

void TfmDeviceStatus::btnTablesClick() {
    TDriver& d = Driver();
    // The table editor is modal over the window that shows this page.
    d.SetParentWnd(int(window()->winId()));
    d.ShowTablesDlg();
}

void TfmDeviceStatus::btnErrorListClick() {
    Report([this] {
        TDriver& d = Driver();
        Check(d.GetDeviceMetrics());
        AddHeader(QLatin1Char(' ') + Tr("Описания ошибок"));
        // Codes 0 to 255 are asked for in order. The first code whose description cannot be read
        // ends the list, and the lines before it stay.
        for (int code = 0; code <= 255; ++code) {
            d.SetErrorCode(code);
            if (d.ReadErrorDescription() != 0)
                break;
            AddText(QLatin1Char(' ') + Hex(code, 2) + QStringLiteral(": ") + d.ErrorDescription());
        }
    });
}

void TfmDeviceStatus::btnSerialClick() {
    Report([this] {
        TDriver& d = Driver();
        d.ReadSerialNumber(); // the result panel shows a failure
        AddLine(Tr("Заводской номер"), GetSerialNumber(d.SerialNumber()));
    });
}

/*
 * Builds the full status report in one pass. btnFullEcrStatusClick clears the memo and calls six
 * blocks in turn: full status, short status, device metrics, tables, cash registers and operation
 * registers. Each block writes through FLines into FReport. Between driver calls, Check2 and the
 * cash register loop let window events run, so the interrupt button can set FStopFlag, and the
 * next check then stops the report. An EAbort ends the report with its text after the lines built
 * so far, and the memo's text can later be saved to a file.
 */
#include "pages/status/fmuFullStatus.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "driver/untUtil.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuFullStatus.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QSaveFile>

using namespace StatusReport;

namespace {

constexpr int kLineWidth = 24;
constexpr int kBoolWidth = 33;
constexpr int kSeparatorWidth = 52;
constexpr int kRegisterNameWidth = 44;
// Both register lists read register numbers 0 to 255.
constexpr int kRegisterCount = 256;

} // namespace

TfmFullStatus::TfmFullStatus(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFullStatus>()),
      FLines(FReport, kLineWidth, kBoolWidth, kSeparatorWidth) {
    ui->setupUi(this);
    FReport = TReport(ui->Memo);
    SetReportFont(ui->Memo);

    ConnectButton(ui->btnFullEcrStatus, [this] { btnFullEcrStatusClick(); });
    // Saving calls no driver: the result panel keeps the last call's result.
    connect(ui->btnSaveToFile, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnSaveToFileClick(); }); });
    // Not through the page protocol: switching the buttons back on would let
    // "Получить" start again inside the running report.
    connect(ui->btnInterrupt, &QPushButton::clicked, this, [this] { FStopFlag = true; });
}

TfmFullStatus::~TfmFullStatus() = default;

void TfmFullStatus::btnFullEcrStatusClick() {
    // The stop flag is cleared first, so a click from an earlier run cannot end this one. FCapFN
    // is reset so the fiscal-storage answer is asked for once in this report.
    FStopFlag = false;
    ui->btnInterrupt->setEnabled(true);
    FReport.Clear();
    FCapFN.reset();
    try {
        FLines.AddHeader(Tr(" Полное состояние"));
        AddFullStatus();
        AddShortStatus();
        AddDeviceMetrics();
        AddTables();
        AddCashTotalizers();
        AddOperationRegisters();
        FLines.AddSeparator();
    } catch (const EAbort& e) {
        FReport.AddText(AbortText(e));
    }
    ui->Memo->moveCursor(QTextCursor::Start);
}

void TfmFullStatus::Check2(int code) {
    // Letting events run here allows a click on the interrupt button to be handled during a long
    // report. The stop flag is tested before the code, so an interrupt wins over a device error.
    QCoreApplication::processEvents();
    if (FStopFlag)
        RaiseInterrupted();
    Check(code);
}

bool TfmFullStatus::CapFN() {
    // The answer cannot change while one report is built.
    if (!FCapFN)
        FCapFN = Driver().CapFN();
    return *FCapFN;
}

void TfmFullStatus::AddFullStatus() {
    TDriver& d = Driver();
    Check2(d.GetDeviceMetrics());
    Check2(d.GetECRStatus());
    d.SetModelParamNumber(Ledgra::ModelParam::CapCashCore);
    Check2(d.ReadModelParamValue());
    const QVariant cashCoreValue = d.ModelParamValue();
    // Only a boolean true counts as cash core; an answer of any other type gives false.
    const bool cashCore = cashCoreValue.typeId() == QMetaType::Bool && cashCoreValue.toBool();

    FLines.AddHeader(Tr(" Запрос состояния:"));
    FLines.AddText(Tr(" Режим: "));
    FLines.AddText(ModeLine(" %1, %2", d));
    FLines.AddSeparator();

    FLines.AddLine(Tr("Версия ПО"), d.ECRSoftVersion());
    FLines.AddLine(Tr("Сборка ПО"), Num(d.ECRBuild()));
    FLines.AddLine(Tr("Дата ПО"), DateTimeText(d.ECRSoftDate()));
    if (!CapFN()) {
        FLines.AddSeparator();
        FLines.AddLine(Tr("Версия ПО ФП"), d.FMSoftVersion());
        FLines.AddLine(Tr("Сборка ПО ФП"), Num(d.FMBuild()));
        FLines.AddLine(Tr("Дата ПО ФП"), DateTimeText(d.FMSoftDate()));
    }

    FLines.AddSeparator();
    FLines.AddLine(Tr("Подрежим"), AdvancedMode(d));
    FLines.AddLine(Tr("Статус режима"), Num(d.ECRModeStatus()));
    FLines.AddLine(Tr("Номер ККМ в зале"), Num(d.LogicalNumber()));
    FLines.AddLine(Tr("Номер документа"), Num(d.OpenDocumentNumber()));
    FLines.AddLine(Tr("Интерфейс подключения"), Num(d.PortNumber()));
    if (!CapFN()) {
        FLines.AddLine(Tr("Количество фискализаций"), Num(d.RegistrationNumber()));
        FLines.AddLine(Tr("Осталось фискализаций"), Num(d.FreeRegistration()));
    }
    FLines.AddLine(Tr("Последняя закрытая смена"), Num(d.SessionNumber()));
    if (!CapFN())
        FLines.AddLine(Tr("Свободных записей в ФП"), Num(d.FreeRecordInFM()));
    FLines.AddLine(Tr("Дата"), DateTimeText(d.Date()));
    FLines.AddLine(Tr("Время"), DateTimeText(d.Time()));
    // The serial number line appears only when CapFN is false.
    if (!CapFN())
        FLines.AddLine(Tr("Заводской номер"), GetSerialNumber(d.SerialNumber()));
    FLines.AddLine(Tr("ИНН"), GetINN(d.INN()));

    AddDeviceFlags(FLines, d, Tr("Флаги"), [this] { return CapFN(); });

    FLines.AddSeparator();
    if (!CapFN()) {
        FLines.AddLine(Tr("Флаги ФП"), HexDec(d.FMFlags(), 2));
        // The extra fiscal-memory flags are shown only when the register has cash core.
        if (cashCore)
            FLines.AddLine(Tr("Доп. Флаги ФП"), HexDec(d.FMFlagsEx(), 2));
    }
    FLines.AddSeparator();
    if (!CapFN())
        for (const FlagLine& f : FMFlags())
            FLines.AddBool(Tr(f.label), FlagValue(f, d));
    if (cashCore)
        for (const FlagLine& f : CashCoreFlags())
            if (!f.notInFullStatus && (!f.noFN || !CapFN()))
                FLines.AddBool(Tr(f.label), FlagValue(f, d));
    FLines.AddSeparator();
}

void TfmFullStatus::AddShortStatus() {
    TDriver& d = Driver();
    Check2(d.GetDeviceMetrics());
    Check2(d.GetShortECRStatus());
    FLines.AddHeader(Tr(" Краткий запрос состояния:"));
    FLines.AddText(Tr(" Режим: "));
    FLines.AddText(ModeLine(" %1, %2", d));
    FLines.AddSeparator();
    FLines.AddLine(Tr("Подрежим"), AdvancedMode(d));
    FLines.AddLine(Tr("Статус режима"), Num(d.ECRModeStatus()));
    FLines.AddLine(Tr("Количество операций в чеке"), Num(d.QuantityOfOperations()));
    FLines.AddLine(Tr("Напряжение батареи, В"), FloatText(d.BatteryVoltage()));
    FLines.AddLine(Tr("Напряжение источника, В"), FloatText(d.PowerSourceVoltage()));
    if (!CapFN()) {
        FLines.AddLine(Tr("Ошибка ФП"), Num(d.FMResultCode()));
        FLines.AddLine(Tr("Ошибка ЭКЛЗ"), Num(d.EKLZResultCode()));
    }
    AddDeviceFlags(FLines, d, Tr("Флаги"), [this] { return CapFN(); });
    FLines.AddSeparator();
}

void TfmFullStatus::AddDeviceMetrics() {
    TDriver& d = Driver();
    Check2(d.GetDeviceMetrics());
    FLines.AddHeader(Tr(" Параметры принтера:"));
    FLines.AddText(Tr(" Кодовая страница    : ") + Num(d.UCodePage()));
    FLines.AddText(Tr(" Описание устройства : ") + d.UDescription());
    FLines.AddText(Tr(" Версия протокола    : ") + Num(d.UMajorProtocolVersion()));
    FLines.AddText(Tr(" Подверсия протокола : ") + Num(d.UMinorProtocolVersion()));
    FLines.AddText(Tr(" Тип устройства      : ") + Num(d.UMajorType()));
    FLines.AddText(Tr(" Подтип устройства   : ") + Num(d.UMinorType()));
    FLines.AddText(Tr(" Модель устройства   : ") + Num(d.UModel()));
}

// The tables are read in turn until the register answers that there is no such table.
void TfmFullStatus::AddTables() {
    FLines.AddHeader(Tr(" ТАБЛИЦЫ:"));
    for (int number = 1;; ++number) {
        const int code = AddTable(number);
        // Tables are numbered from 1 with no upper bound, so the register's NoSuchTable answer
        // past the last table is the only normal end. Any other nonzero code goes to Check.
        if (code == int(RC::NoSuchTable))
            return;
        Check(code);
    }
}

int TfmFullStatus::AddTable(int number) {
    TDriver& d = Driver();
    // Check2(0) checks no device result. It is a point where events run and an interrupt can stop
    // the report.
    Check2(0);
    d.SetTableNumber(number);
    // Each step here returns its nonzero code instead of checking it, and AddTables decides what
    // to do with it. A NoSuchTable from any step, not only the first, therefore ends the table
    // list.
    if (const int code = d.GetTableStruct())
        return code;
    int rows = d.RowNumber();
    int fields = d.FieldNumber();
    FLines.AddText(QString());
    FLines.AddSeparator();
    // asprintf takes the translated format as UTF-8, and the table name is also passed as UTF-8
    // for %s.
    FLines.AddText(QString::asprintf(Tr(" ТАБЛИЦА %d. %s. Рядов:%d Полей:%d").toUtf8().constData(),
                                     d.TableNumber(), d.TableName().toUtf8().constData(), rows,
                                     fields));
    FLines.AddText(Tr(" Ряд.Поле. Наименование:Значение"));
    FLines.AddSeparator();

    d.SetTableNumber(number);
    if (const int code = d.GetTableStruct())
        return code;
    rows = d.RowNumber();
    fields = d.FieldNumber();
    for (int row = 1; row <= rows; ++row) {
        d.SetRowNumber(row);
        for (int field = 1; field <= fields; ++field) {
            Check2(0);
            d.SetFieldNumber(field);
            if (const int code = d.GetFieldStruct())
                return code;
            const QString name = d.FieldName();
            if (const int code = d.ReadTable())
                return code;
            // Row and field are zero-padded to two digits: row 3, field 12 gives " 03.12.
            // name:value".
            FLines.AddText(QStringLiteral(" %1.%2. %3:%4")
                               .arg(row, 2, 10, QLatin1Char('0'))
                               .arg(field, 2, 10, QLatin1Char('0'))
                               .arg(name, d.ValueOfFieldString()));
        }
        FLines.AddSeparator();
    }
    return 0;
}

void TfmFullStatus::AddCashTotalizers() {
    TDriver& d = Driver();
    AddListCaption(FReport, Tr(" ДЕНЕЖНЫЕ РЕГИСТРЫ:"));
    for (int number = 0; number < kRegisterCount; ++number) {
        // This loop tests the stop flag itself and lets events run after each line. A failed read
        // raises the driver's device error instead of going through Check.
        if (FStopFlag)
            RaiseInterrupted();
        d.SetRegisterNumber(number);
        if (d.GetCashReg() != 0)
            RaiseDeviceError(d);
        FLines.AddText(RegisterLine(number, d.NameCashReg(), kRegisterNameWidth,
                                    d.AmountToStr(d.ContentsOfCashRegister())));
        QCoreApplication::processEvents();
    }
    // The caret goes to the start here, before the operation registers are added below it.
    ui->Memo->moveCursor(QTextCursor::Start);
}

void TfmFullStatus::AddOperationRegisters() {
    TDriver& d = Driver();
    FLines.AddHeader(Tr(" ОПЕРАЦИОННЫЕ РЕГИСТРЫ:"));
    for (int number = 0; number < kRegisterCount; ++number) {
        d.SetRegisterNumber(number);
        Check2(d.GetOperationReg());
        // Operation register contents pass through WholeAmount before AmountToStr formats them.
        const Currency count = WholeAmount(d.ContentsOfOperationRegister());
        FLines.AddText(
            RegisterLine(number, d.NameOperationReg(), kRegisterNameWidth, d.AmountToStr(count)));
    }
}

void TfmFullStatus::btnSaveToFileClick() {
    QFileDialog dlgSave(this);
    dlgSave.setObjectName(QStringLiteral("dlgSave"));
    dlgSave.setAcceptMode(QFileDialog::AcceptSave);
    dlgSave.setNameFilters({Tr("Текстовые файлы (*.txt)"), Tr("Все файлы (*.*)")});
    const QString file = ExecFileDialog(dlgSave, QStringLiteral("FullStatus"));
    if (file.isEmpty())
        return;
    SaveToFile(file);
}

void TfmFullStatus::SaveToFile(const QString& fileName) {
    QString text = ui->Memo->toPlainText();
    // A trailing newline is added only to non-empty text, so an empty memo saves an empty file.
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    // The file is replaced whole or not at all.
    QSaveFile file(fileName);
    // A failure in open, write or commit throws with the file name and Qt's error text. Without a
    // commit, the existing file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EError(Text(TText::FileOpenError, fileName) + QLatin1Char('\n') + file.errorString());
}

/*
 * Fills the page's text pane with the state of the fiscal storage's exchange with the data
 * operator. Each button clears the pane, calls one driver query, checks its result and writes
 * labelled lines through FLines. The extended status adds the exchange log, the operator's
 * parameters and the network settings read from the device tables, unless the driver reports
 * CapCashCore. The pane's text can then be printed on the register or saved, with SaveFileName and
 * ServiceState as replaceable callables that the constructor sets to a dialog and a service query.
 */
#include "pages/fndocs/fmuFNOFD.h"

#include "common/RunHandler.h"
#include "driver/BinUtils.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "pages/fndocs/untSaveLines.h"
#include "pages/marking/untMarkingTexts.h"
#include "pages/report/untStatusReport.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuFNOFD.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QScopeGuard>

namespace {

QString Num(qint64 value) {
    return QString::number(value);
}

// Entry i labels bit i of the exchange status, so only bits 0 to 5 get a line; higher bits show
// only in the hexadecimal value.
constexpr const char* kExchangeBits[] = {
    TrNoop("Транспортное соединение установлено"),   TrNoop("Есть сообщение для передачи в ОФД"),
    TrNoop("Ожидание ответного сообщения от ОФД"),   TrNoop("Есть команда от ОФД"),
    TrNoop("Изменились настройки соединения с ОФД"), TrNoop("Ожидание ответа на команду от ОФД"),
};

// Indexed by code minus one: code 1 is the first entry and code 6 the last.
constexpr const char* kOFDErrors[] = {
    TrNoop("Неверный фискальный признак"),
    TrNoop("Неверный формат квитанции"),
    TrNoop("Неверный номер ФД"),
    TrNoop("Неверный номер ФН"),
    TrNoop("Неверный CRC"),
    TrNoop("Неверный ИНН ОФД"),
};

// Tables of the exchange log, the operator's parameters and the network.
constexpr int kFnTable = 18, kOfdTable = 19, kLogTable = 20, kNetTable = 16;
// The log's first and last text field.
constexpr int kLogFirstText = 8, kLogLastText = 17;

} // namespace

TfmFNOFD::TfmFNOFD(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFNOFD>()), FLines(nullptr) {
    ui->setupUi(this);
    // FLines is rebound here because the memo it writes to exists only after setupUi.
    FLines = TFNLines(ui->Memo);
    StatusReport::SetReportFont(ui->Memo);
    // Adds the suffix "txt" to a name typed without one; returns an empty string when the dialog
    // is cancelled.
    SaveFileName = [this] {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilters({QStringLiteral("*.txt"), QStringLiteral("*")});
        return ExecFileDialog(dialog, QStringLiteral("FNOFD"));
    };
    ServiceState = [] { return QueryServiceState(QStringLiteral("enrolwiz")); };

    ConnectButton(ui->btnFNGetInfoExchangeStatus, [this] { btnFNGetInfoExchangeStatusClick(); });
    ConnectButton(ui->btnFNGetInfoExchangeStatusEx,
                  [this] { btnFNGetInfoExchangeStatusExClick(); });
    ConnectButton(ui->btnFNGetUnconfirmedDocCount, [this] { btnFNGetUnconfirmedDocCountClick(); });
    ConnectButton(ui->btnFNGetOFDTicketByDocNumber,
                  [this] { btnFNGetOFDTicketByDocNumberClick(); });
    ConnectButton(ui->btnFNPrintOperatorConfirm, [this] { btnFNPrintOperatorConfirmClick(); });
    ConnectButton(ui->btnFNGetKMServerExchangeStatus,
                  [this] { btnFNGetKMServerExchangeStatusClick(); });
    ConnectButton(ui->btnPrint, [this] { btnPrintClick(); });
    connect(ui->btnSave, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnSaveClick(); }); });
}

TfmFNOFD::~TfmFNOFD() = default;

// A zero flag means no error whatever the code. Otherwise code 3 gives "3, Неверный номер ФД", and
// a code outside 1..6, such as 0 or 7, keeps its number with the unknown-code text.
QString TfmFNOFD::OFDErrorToStr(int flag, int code) {
    if (flag == 0)
        return QStringLiteral("0, ") + Tr("Нет ошибок");
    const QString text = code >= 1 && code <= int(std::size(kOFDErrors))
                             ? Tr(kOFDErrors[code - 1])
                             : Tr("Неизвестный код ошибки");
    return Num(code) + QStringLiteral(", ") + text;
}

void TfmFNOFD::AddInfoExchangeStatus(TDriver& d) {
    // For example, status 5 is shown as "5h", and the loop below marks the first and third bits as
    // set.
    const int status = d.InfoExchangeStatus();
    FLines.AddSeparator();
    FLines.AddLine(Tr("Статус инф. обмена"),
                   QString::number(status, 16).toUpper() + QStringLiteral("h"));
    FLines.AddSeparator();
    for (int bit = 0; bit < int(std::size(kExchangeBits)); ++bit)
        FLines.AddBool(Tr(kExchangeBits[bit]), (status >> bit) & 1);
    FLines.AddSeparator();
    // Only the value 1 counts as true; any other state is shown as false.
    FLines.AddBool(Tr("Состояние чтения сообщения"), d.MessageState() == 1);
    FLines.AddLine(Tr("Количество сообщений для ОФД"), Num(d.MessageCount()));
    FLines.AddLine(Tr("Номер документа для ОФД первого в очереди"), Num(d.DocumentNumber()));
    FLines.AddLine(Tr("Дата и время документа для ОФД первого в очереди"),
                   FNReport::DateTimeText(d.Date(), d.Time()));
}

void TfmFNOFD::btnFNGetInfoExchangeStatusClick() {
    TDriver& d = Driver();
    FLines.Clear();
    Check(d.FNGetInfoExchangeStatus());
    AddInfoExchangeStatus(d);
}

void TfmFNOFD::btnFNGetInfoExchangeStatusExClick() {
    TDriver& d = Driver();
    FLines.Clear();
    // Repaints the cleared pane before updates stop, so it shows empty during the many table
    // reads; the guard turns updates back on even when Check throws.
    ui->Memo->repaint();
    ui->Memo->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { ui->Memo->setUpdatesEnabled(true); });
    Check(d.FNGetInfoExchangeStatus());
    AddInfoExchangeStatus(d);
    // With CapCashCore the page shows only the basic status lines.
    if (d.CapCashCore())
        return;

    FLines.AddSeparator();
    FLines.AddText(Tr(" Лог обмена с ОФД"));
    FLines.AddSeparator();
    // Row 1, fields 6 and 7 of the log table are the flag and code passed to OFDErrorToStr.
    const int flag = d.ReadTableInt(kLogTable, 1, 6);
    const int code = d.ReadTableInt(kLogTable, 1, 7);
    FLines.AddText(Tr(" Код ответа ОФД: ") + OFDErrorToStr(flag, code));
    // Fields 8 to 17 hold the log's text; fields that are blank after trimming are skipped.
    for (int field = kLogFirstText; field <= kLogLastText; ++field) {
        const QString text = d.ReadTableStr(kLogTable, 1, field);
        if (!text.trimmed().isEmpty())
            FLines.AddMemoLine(text);
    }

    FLines.AddSeparator();
    FLines.AddText(Tr(" Параметры обмена с ОФД"));
    FLines.AddSeparator();
    FLines.AddText(Tr(" ИНН ОФД    : ") + d.ReadTableStr(kFnTable, 1, 12));
    FLines.AddText(Tr(" Сервер ОФД : ") + d.ReadTableStr(kOfdTable, 1, 1));
    FLines.AddText(Tr(" Порт ОФД   : ") + Num(d.ReadTableInt(kOfdTable, 1, 2)));
    FLines.AddText(QString());

    const auto address = [&d](int firstField) {
        QStringList parts;
        for (int f = firstField; f < firstField + 4; ++f)
            parts << Num(d.ReadTableInt(kNetTable, 1, f));
        return parts.join(QLatin1Char('.'));
    };
    // A nonzero field 1 is shown as a static address, zero as dynamic.
    FLines.AddText(d.ReadTableInt(kNetTable, 1, 1) != 0 ? Tr(" IP KKT     : Статический")
                                                        : Tr(" IP KKT     : Динамический"));
    FLines.AddText(Tr(" IP ККТ     : ") + address(3));
    FLines.AddText(QString());
    FLines.AddText(d.ReadTableInt(kNetTable, 1, 19) != 0 ? Tr(" Socks5 клиент: Включен")
                                                         : Tr(" Socks5 клиент: Выключен"));
    FLines.AddText(Tr(" IP Socks5  : ") + address(20));
    FLines.AddText(Tr(" Порт Socks5: ") + Num(d.ReadTableInt(kNetTable, 1, 24)));
    FLines.AddText(QString());
    // The service state is queried anew on each click.
    FLines.AddText(Tr(" enrolwiz    : ") + ServiceStateText(ServiceState()));
}

void TfmFNOFD::btnFNGetUnconfirmedDocCountClick() {
    TDriver& d = Driver();
    FLines.Clear();
    Check(d.FNGetUnconfirmedDocCount());
    FLines.AddLine(Tr("Кол-во неподтвержденных документов"), Num(d.DocumentCount()));
}

void TfmFNOFD::btnFNGetOFDTicketByDocNumberClick() {
    TDriver& d = Driver();
    FLines.Clear();
    // The number is taken from the edit field and set on the driver before the query that reads
    // it.
    d.SetDocumentNumber(StrToIntChecked(ui->edtDocumentNumber->text()));
    Check(d.FNGetOFDTicketByDocNumber());
    FLines.AddSeparator();
    FLines.AddText(Tr("Квитанция"));
    FLines.AddSeparator();
    FLines.AddLine(Tr("Дата и время"), FNReport::DateTimeText(d.Date(), d.Time()));
    // The fiscal sign is turned into bytes and shown as hexadecimal.
    FLines.AddLine(Tr("Фискальный признак ОФД"), StrToHex(StringToBytes(d.FiscalSignOFD())));
    FLines.AddLine(Tr("Номер ФД"), Num(d.DocumentNumber()));
}

// The result of this call is not checked, and the pane is left as it was.
void TfmFNOFD::btnFNPrintOperatorConfirmClick() {
    TDriver& d = Driver();
    d.SetDocumentNumber(StrToIntChecked(ui->edtDocumentNumber->text()));
    d.FNPrintOperatorConfirm();
}

void TfmFNOFD::btnFNGetKMServerExchangeStatusClick() {
    TDriver& d = Driver();
    FLines.Clear();
    Check(d.FNGetKMServerExchangeStatus());
    for (const QString& line : MarkingTexts::KMServerExchangeStatusLines(
             d.MessageState(), d.MessageCount(), d.MessageNumber(), d.Date(), d.Time(),
             d.FreeMemorySize()))
        FLines.AddText(line);
}

// Prints the pane's plain text, then checks only the result of FinishDocument.
void TfmFNOFD::btnPrintClick() {
    TDriver& d = Driver();
    constexpr int kPrintFont = 5;
    d.PrintText(ui->Memo->toPlainText(), kPrintFont);
    Check(d.FinishDocument());
}

// An empty name means the dialog was cancelled, and nothing is written.
void TfmFNOFD::btnSaveClick() {
    const QString fileName = SaveFileName();
    if (!fileName.isEmpty())
        SaveMemoLines(ui->Memo, fileName);
}

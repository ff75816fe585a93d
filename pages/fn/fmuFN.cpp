/*
 * A page of buttons that query or command the FN through the shared driver and show the answers in
 * the memo through FLines. Almost every handler first clears the memo, then calls one driver
 * method, and reads the answer from the driver's properties only after that call. Results go to
 * Check, except for four queries that test ResultCode themselves and stay silent on failure. The
 * confirmation and file-name dialogs are function members set in the constructor, so the handlers
 * call them without building widgets themselves. Commands with nothing to show are wired through
 * ConnectCall, and Save writes the memo text to a file.
 */
#include "pages/fn/fmuFN.h"

#include "common/RunHandler.h"
#include "driver/BinUtils.h"
#include "driver/DeviceFacts.h"
#include "driver/PrinterTypes.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "pages/report/untKeyUpdate.h"
#include "pages/report/untStatusReport.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuFN.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSaveFile>

using FNReport::DateTimeText;
using FNReport::HexDec;
using FNReport::HexText;

namespace {

QString Num(qint64 value) {
    return QString::number(value);
}

// Picks a name by position in the list and translates it at call time, because the entries are
// only marked with TrNoop. For example, NameOf(1, {a, b}) gives Tr(b). NameOf(2, {a, b}) and
// NameOf(-1, {a, b}) both give the unknown-value text.
QString NameOf(int value, std::initializer_list<const char*> names) {
    if (value >= 0 && value < int(names.size()))
        return Tr(names.begin()[value]);
    return Tr("Неизвестное значение");
}

// Any status other than the three named OSU constants gives the unknown-answer-code text.
QString OSUSupportText(int status) {
    switch (status) {
    case Ledgra::OSUSupport::Inactive:
        return Tr("ФН поддерживает ОСУ, функция не активна");
    case Ledgra::OSUSupport::Active:
        return Tr("ФН поддерживает ОСУ, функция активна");
    case Ledgra::OSUSupport::NotSupported:
        return Tr("ФН не поддерживает ОСУ");
    default:
        return Tr("Неизвестный код ответа");
    }
}

// Answers 0, 1 and 2 are the number of keys updated. NotNeeded and NoLink have their own texts,
// and every other byte gets the unknown-answer text.
QString KeyUpdateAnswerText(quint8 answer) {
    switch (answer) {
    case 0:
        return Tr("Успешно. 0 ключей обновлено");
    case 1:
        return Tr("Успешно. 1 ключ обновлен");
    case 2:
        return Tr("Успешно. 2 ключа обновлено");
    case Ledgra::KeyUpdateResult::NotNeeded:
        return Tr("Ошибка. См. напечатанное.\r\n Либо не поддерживается данной прошивкой,\r\n "
                  "либо ключи уже обновлены");
    case Ledgra::KeyUpdateResult::NoLink:
        return Tr("Нет связи с сервером ОКП");
    default:
        return Tr("Неизвестный ответ");
    }
}

} // namespace

// FLines starts on a null memo because ui->Memo exists only after setupUi; the next lines rebuild
// it on the real memo.
TfmFN::TfmFN(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmFN>()), FLines(nullptr) {
    ui->setupUi(this);
    FLines = TFNLines(ui->Memo);
    StatusReport::SetReportFont(ui->Memo);
    // Digits and the full stop only; the strict conversion judges the rest.
    const QRegularExpression digits(QStringLiteral("[0-9.]*"));
    ui->edtRequestType->setValidator(new QRegularExpressionValidator(digits, this));
    ui->edtDocumentNumber->setValidator(new QRegularExpressionValidator(digits, this));

    // Returns true only when Ok is pressed. Ok is also the default button here, so Enter confirms.
    Confirm = [this](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Warning, ProgramCaption(), caption,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setInformativeText(text);
        box.setDefaultButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok;
    };
    // Returns the chosen name, or an empty string that btnSaveClick takes as a cancel. A name
    // typed without a suffix gets ".txt".
    SaveFileName = [this] {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilters({QStringLiteral("*.txt"), QStringLiteral("*.*")});
        return ExecFileDialog(dialog, QStringLiteral("FNReport"));
    };

    ConnectButton(ui->btnFNGetStatus, [this] { btnFNGetStatusClick(); });
    ConnectButton(ui->btnFNGetSerial, [this] { btnFNGetSerialClick(); });
    ConnectButton(ui->btnFNGetExpirationTime, [this] { btnFNGetExpirationTimeClick(); });
    ConnectButton(ui->btnFNGetVersion, [this] { btnFNGetVersionClick(); });
    ConnectButton(ui->btnFNGetImplementation, [this] { btnFNGetImplementationClick(); });
    ConnectButton(ui->btnFNGetDocumentSize, [this] { btnFNGetDocumentSizeClick(); });
    ConnectButton(ui->btnFNGetOSUSupportStatus, [this] { btnFNGetOSUSupportStatusClick(); });
    ConnectButton(ui->btnFNGetFreeMemoryResource, [this] { btnFNGetFreeMemoryResourceClick(); });
    // The counters sync keeps the memo and leaves its result unchecked.
    ConnectButton(ui->btnFNCountersSync, [] { Driver().FNCountersSync(); });
    // Commands with no answer to show go through ConnectCall, which clears the memo and checks the
    // result.
    ConnectCall(ui->btnFNBeginOpenSession, &TLedgra::FNBeginOpenSession);
    ConnectButton(ui->btnOpenSession, [this] { btnOpenSessionClick(); });
    ConnectCall(ui->btnFNBeginCloseSession, &TLedgra::FNBeginCloseSession);
    ConnectCall(ui->btnCloseSession, &TLedgra::PrintReportWithCleaning);
    ConnectCall(ui->btnFNBeginCalculationStateReport, &TLedgra::FNBeginCalculationStateReport);
    ConnectButton(ui->btnFNBuildCalculationStateReport,
                  [this] { btnFNBuildCalculationStateReportClick(); });
    ConnectButton(ui->btnFNResetState, [this] { btnFNResetStateClick(); });
    ConnectCall(ui->btnFNCancelDocument, &TLedgra::FNCancelDocument);
    ConnectButton(ui->btnFNGetCurrentSessionParams,
                  [this] { btnFNGetCurrentSessionParamsClick(); });
    ConnectCall(ui->btnFNBeginCloseFiscalMode, &TLedgra::FNBeginCloseFiscalMode);
    // The confirmation comes before the page protocol: a refusal leaves the
    // page as it was.
    connect(ui->btnFNCloseFiscalMode, &QAbstractButton::clicked, this,
            [this] { btnFNCloseFiscalModeClick(); });
    ConnectButton(ui->btnFNFindDocument, [this] { btnFNFindDocumentClick(); });
    ConnectButton(ui->btnFNReadFiscalBarcode, [this] { btnFNReadFiscalBarcodeClick(); });
    ConnectButton(ui->btnUpdateKeys, [this] { btnUpdateKeysClick(); });
    ConnectButton(ui->btnSave, [this] { btnSaveClick(); });
}

TfmFN::~TfmFN() = default;

// The method must be a TLedgra member with no arguments that returns a result code. It is called
// on the object Driver() returns, after the memo is cleared, so an older answer never stays next
// to the new result.
void TfmFN::ConnectCall(QAbstractButton* button, int (TLedgra::*method)()) {
    ConnectButton(button, [this, method] {
        FLines.Clear();
        Check((Driver().*method)());
    });
}

QString TfmFN::UpdateKeysText(int resultCode, int status) {
    return KeyUpdateText(resultCode, status);
}

// Builds the status report from one FNGetStatus call. The life-phase byte is shown whole and then
// bit by bit, followed by the document, session and warning fields.
void TfmFN::btnFNGetStatusClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.FNGetStatus());
    const int lifeState = d.FNLifeState();
    FLines.AddSeparator();
    FLines.AddLine(Tr("Состояние фазы жизни"), HexDec(lifeState));
    FLines.AddSeparator();
    // The texts are kept untranslated and are passed through Tr only when a line is added, so the
    // current language applies.
    static constexpr const char* kLifeBits[] = {
        TrNoop("Проведена настройка ФН"),
        TrNoop("Открыт фискальный режим"),
        TrNoop("Закрыт фискальный режим"),
        TrNoop("Закончена передача фискальных данных в ОФД"),
    };
    // Only bits 0 to 3 get their own lines; higher bits show only in the hex/decimal line. For
    // example, a life state of 3 gives yes, yes, no, no.
    for (int bit = 0; bit < 4; ++bit)
        FLines.AddLine(QStringLiteral("  ") + Tr(kLifeBits[bit]),
                       BoolToYesNo(lifeState & (1 << bit)));
    FLines.AddSeparator();
    FLines.AddLine(
        Tr("Текущий документ"),
        HexText(d.FNCurrentDocument(), FNStatusDocumentTypeToStr(d.FNCurrentDocument())));
    // Document data 0 and 1 have names. Any other value shows its number with the unknown-value
    // text.
    FLines.AddLine(Tr("Данные документа"),
                   HexText(d.FNDocumentData(),
                           NameOf(d.FNDocumentData(), {TrNoop("Нет данных документа"),
                                                       TrNoop("Получены данные документа")})));
    FLines.AddLine(
        Tr("Состояние смены"),
        HexText(d.FNSessionState(),
                NameOf(d.FNSessionState(), {TrNoop("Смена закрыта"), TrNoop("Смена открыта")})));
    FLines.AddLine(Tr("Флаги предупреждения"), HexDec(d.FNWarningFlags()));
    FLines.AddLine(Tr("Дата и время ФН"), DateTimeText(d.Date(), d.Time()));
    FLines.AddLine(Tr("Номер ФН"), d.SerialNumber());
    FLines.AddLine(Tr("Номер последнего ФД"), Num(d.DocumentNumber()));
}

void TfmFN::btnFNGetSerialClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.FNGetSerial());
    FLines.AddLine(Tr("Номер ФН"), d.SerialNumber());
}

void TfmFN::btnFNGetExpirationTimeClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.FNGetExpirationTime());
    FLines.AddLine(Tr("Срок действия ФН"), DateTimeText(d.Date(), d.Date()));
    FLines.AddLine(Tr("Кол-во оставшихся отчетов о перерегистрации"), Num(d.FreeRegistration()));
    FLines.AddLine(Tr("Выполнено отчетов о перерегистрации"), Num(d.RegistrationNumber()));
}

void TfmFN::btnFNGetVersionClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.FNGetVersion());
    FLines.AddLine(Tr("Версия ПО ФН"), d.FNSoftVersion());
    FLines.AddLine(Tr("Тип ПО ФН"),
                   HexText(d.FNSoftType(), NameOf(d.FNSoftType(), {TrNoop("Отладочная версия"),
                                                                   TrNoop("Серийная версия")})));
}

// The next four queries show their lines only on success, without the
// framework's error message.
void TfmFN::btnFNGetImplementationClick() {
    FLines.Clear();
    TDriver& d = Driver();
    // The result is not passed to Check. ResultCode is read right after the call, so a failure
    // just leaves the memo empty.
    d.FNGetImplementation();
    if (d.ResultCode() == 0)
        FLines.AddLine(Tr("Исполнение ФН:"), d.FNImplementation());
}

void TfmFN::btnFNGetDocumentSizeClick() {
    FLines.Clear();
    TDriver& d = Driver();
    d.FNGetDocumentSize();
    if (d.ResultCode() != 0)
        return;
    FLines.AddLine(Tr("Размер текущего документа для ОФД, байт"), Num(d.DocumentSize()));
    FLines.AddLine(
        Tr("Размер текущего уведомления о реализации маркированных товаров для ОИСМ, байт"),
        Num(d.NotificationSize()));
}

void TfmFN::btnFNGetOSUSupportStatusClick() {
    FLines.Clear();
    TDriver& d = Driver();
    d.FNGetOSUSupportStatus();
    if (d.ResultCode() != 0)
        return;
    const int status = d.FNOSUSupportStatus();
    FLines.AddLine(Tr("Статус поддержки ОСУ:"),
                   Num(status) + QStringLiteral(", ") + OSUSupportText(status));
}

void TfmFN::btnFNGetFreeMemoryResourceClick() {
    FLines.Clear();
    TDriver& d = Driver();
    d.FNGetFreeMemoryResource();
    if (d.ResultCode() != 0)
        return;
    FLines.AddLine(Tr("Ресурс данных 5 летнего хранения"),
                   Num(d.FN5YearResource()) + QLatin1Char(' ') + Tr("документов"));
    FLines.AddLine(Tr("Ресурс данных 30 дневного хранения"),
                   Num(d.FN30DayResource()) + QLatin1Char(' ') + Tr("Кб"));
    // A negative percentage: the storage does not report it.
    if (d.FNMarkingFillPercentage() >= 0)
        FLines.AddLine(Tr("Процент заполнения оласти хранения увед. о реализации маркир. товара"),
                       Num(d.FNMarkingFillPercentage()) + QStringLiteral(" %"));
}

// The key-update result and status are read from the driver after GetShortECRStatus. Both calls go
// through Check before the two key-update lines are added.
void TfmFN::btnOpenSessionClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.OpenSession());
    Check(d.GetShortECRStatus());
    FLines.AddText(Tr("Состояние обновления ключей:"));
    FLines.AddText(UpdateKeysText(d.UpdateKeysResultCode(), d.UpdateKeysStatus()));
}

void TfmFN::btnFNBuildCalculationStateReportClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.FNBuildCalculationStateReport());
    FLines.AddLine(Tr("Номер ФД"), Num(d.DocumentNumber()));
    FLines.AddLine(Tr("Фискальный признак"), Num(d.FiscalSign()));
    FLines.AddLine(Tr("Кол-во неподтвержденных документов"), Num(d.DocumentCount()));
    FLines.AddLine(Tr("Дата первого неподтвержденного документа"),
                   DateTimeText(d.Date(), d.Time()));
}

// The request type comes from the edit. Its validator lets text like "1.2" through, and
// StrToIntChecked judges that text before FNResetState is called.
void TfmFN::btnFNResetStateClick() {
    FLines.Clear();
    TDriver& d = Driver();
    d.SetRequestType(StrToIntChecked(ui->edtRequestType->text()));
    Check(d.FNResetState());
}

void TfmFN::btnFNGetCurrentSessionParamsClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.FNGetCurrentSessionParams());
    FLines.AddLine(Tr("Номер смены"), Num(d.SessionNumber()));
    FLines.AddLine(Tr("Состояние смены"), Num(d.FNSessionState()));
    FLines.AddLine(Tr("Номер чека"), Num(d.ReceiptNumber()));
}

// The confirmation runs outside RunProtected. A refusal returns before the memo is cleared or
// anything is sent.
void TfmFN::btnFNCloseFiscalModeClick() {
    if (!Confirm(Tr("Закрытие фискального режима?"),
                 Tr("Вы уверены, что хотите произвести закрытие фискального режима?\r\nДанное "
                    "действие необратимо.")))
        return;
    RunProtected([this] {
        FLines.Clear();
        TDriver& d = Driver();
        Check(d.FNCloseFiscalMode());
        FLines.AddLine(Tr("Номер ФД"), Num(d.DocumentNumber()));
        FLines.AddLine(Tr("Фискальный признак"), Num(d.FiscalSign()));
    });
}

// The document number is set on the driver before the search. AddFoundDocument then reads the
// found document's fields from the driver properties.
void TfmFN::btnFNFindDocumentClick() {
    FLines.Clear();
    TDriver& d = Driver();
    d.SetDocumentNumber(StrToIntChecked(ui->edtDocumentNumber->text()));
    Check(d.FNFindDocument());
    AddFoundDocument();
}

// The document type decides which lines follow the type and OFD-ticket lines. An unknown type
// shows only those two lines. For example, an OpenShift document adds date, FD number, fiscal sign
// and session number.
void TfmFN::AddFoundDocument() {
    TDriver& d = Driver();
    const int type = d.DocumentType();
    FLines.AddLine(Tr("Тип фиск. документа"),
                   Num(type) + QStringLiteral(", ") + FNFindDocumentTypeToStr(type));
    FLines.AddLine(Tr("Получена ли квитанция из ОФД"), BoolToYesNo(d.OFDTicketReceived()));
    // These lambdas hold the lines shared by several document types, so each case lists only its
    // own extra fields.
    const auto addCommon = [&] {
        FLines.AddLine(Tr("Дата"), DateTimeText(d.Date(), d.Time()));
        FLines.AddLine(Tr("Номер ФД"), Num(d.DocumentNumber()));
        FLines.AddLine(Tr("Фискальный признак"), Num(d.FiscalSign()));
    };
    const auto addRegistration = [&] {
        FLines.AddLine(Tr("ИНН"), d.INN());
        FLines.AddLine(Tr("ИНН ОФД"), d.INNOFD());
        FLines.AddLine(Tr("Рег. номер ККТ"), d.KKTRegistrationNumber());
        FLines.AddTaxSystem(d.TaxType());
        // The counts 6 and 4 are passed through as they stand to FLines.
        FLines.AddWorkMode(d.WorkMode(), 6);
        // The extended list tests the bits of WorkModeEx itself.
        FLines.AddWorkModeEx(d.WorkModeEx(), 4);
    };
    namespace Doc = Ledgra::FNDocument;
    switch (type) {
    case Doc::Registration:
        addCommon();
        addRegistration();
        break;
    case Doc::OpenShift:
    case Doc::CloseShift:
        addCommon();
        FLines.AddLine(Tr("Номер смены"), Num(d.SessionNumber()));
        break;
    case Doc::Receipt:
    case Doc::StrictForm:
    case Doc::CorrectionReceipt:
        addCommon();
        FLines.AddLine(Tr("Тип операции"), Num(d.OperationType()));
        // The sum is shown with two decimals, so 123.4 becomes "123.40".
        FLines.AddLine(Tr("Сумма операции"), QString::number(d.Summ1().ToDouble(), 'f', 2));
        break;
    case Doc::CloseFiscalMode:
        addCommon();
        FLines.AddLine(Tr("ИНН"), d.INN());
        FLines.AddLine(Tr("Рег. номер ККТ"), d.KKTRegistrationNumber());
        break;
    case Doc::Reregistration:
        addCommon();
        addRegistration();
        FLines.AddLine(Tr("Код причины перерегистрации"), Num(d.RegistrationReasonCode()));
        FLines.AddRegistrationReasonCodeEx(quint32(d.RegistrationReasonCodeEx()));
        break;
    case Doc::CalculationState:
        addCommon();
        FLines.AddLine(Tr("Кол-во неподтвержд. документов"), Num(d.DocumentCount()));
        // This case shows Date2/Time2 for the first unconfirmed document, next to the document's
        // own Date/Time from addCommon.
        FLines.AddLine(Tr("Дата 1-го неподтвержд. документа"), DateTimeText(d.Date2(), d.Time2()));
        break;
    default:
        break;
    }
}

void TfmFN::btnFNReadFiscalBarcodeClick() {
    FLines.Clear();
    TDriver& d = Driver();
    d.SetDocumentNumber(StrToIntChecked(ui->edtDocumentNumber->text()));
    Check(d.FNReadFiscalBarcode());
    // The barcode replaces the whole memo text instead of being added as a report line.
    ui->Memo->setPlainText(d.BarCode());
}

// Sends the key-update request as a raw command. The first byte of the answer is the result, and
// an empty answer adds nothing after Check.
void TfmFN::btnUpdateKeysClick() {
    FLines.Clear();
    TBytes answer;
    Check(Driver().SendCommand(Ledgra::KeyUpdateRequest(), answer));
    if (answer.isEmpty())
        return;
    FLines.AddText(Tr("Результат обновления ключей ОКП: "));
    // The byte is cast to quint8 first, so values above 127 reach the switch as 128 to 255 and not
    // as negative chars.
    FLines.AddText(KeyUpdateAnswerText(quint8(answer.at(0))));
}

void TfmFN::btnSaveClick() {
    const QString fileName = SaveFileName();
    if (!fileName.isEmpty())
        SaveToFile(fileName);
}

// QSaveFile writes to a temporary file and replaces the target only on commit. A failed open, a
// short write or a failed commit raises EError with the file name and leaves any existing file as
// it was.
void TfmFN::SaveToFile(const QString& fileName) {
    QSaveFile file(fileName);
    QByteArray data;
    for (const QString& line : ui->Memo->toPlainText().split(QLatin1Char('\n')))
        data += line.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EError(Text(TText::FileOpenError, fileName));
}

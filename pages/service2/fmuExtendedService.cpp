/*
 * Gives the service page one-click writes of fixed values into the register's tables, raw extended
 * commands, and two queries whose answers fill edit fields. Table writes go through SetTableValue,
 * or through SetServiceTableValue, which switches to the service password only for the write.
 * Commands are built once in the constructor and sent as bytes. Every handler sets the shared
 * driver's properties in order before each call.
 */
#include "pages/service2/fmuExtendedService.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuExtendedService.h"

#include <QScopeGuard>

namespace {
namespace Ext = Ledgra::ExtCommand;
namespace SF = ServiceField;

// Builds the parameter bytes from a list of small values, one byte each, in order.
QByteArray Params(std::initializer_list<char> bytes) {
    return QByteArray(bytes.begin(), int(bytes.size()));
}
} // namespace

TfmExtendedService::TfmExtendedService(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmExtendedService>()) {
    ui->setupUi(this);

    // Turns a function that returns a list of writes into a click handler. The list is fetched on
    // each click and applied in order.
    const auto writeAll = [this](QList<TTableWrite> (*writes)()) {
        return [this, writes] {
            for (const TTableWrite& w : writes())
                SetTableValue(w.table, w.field, w.value);
        };
    };
    ConnectButton(ui->btnClassicForm, writeAll(ClassicFormWrites));
    ConnectButton(ui->btnCompactForm, writeAll(CompactFormWrites));

    const struct {
        QPushButton* button;
        int field;
        int value;
    } serviceWrites[] = {
        {ui->btnLowerPaperSensor, SF::PaperSensor, 50},
        {ui->btnRestorePaperSensor, SF::PaperSensor, 130},
        {ui->btnFnWorkaroundOn, SF::FnWorkaround, 1},
        {ui->btnFnWorkaroundOff, SF::FnWorkaround, 0},
        {ui->btnNarrowTape, SF::TapeWidth, 1},
        {ui->btnWideTape, SF::TapeWidth, 0},
        {ui->btnFnTimeout2, SF::FnTimeout, 2},
        {ui->btnFnTimeout30, SF::FnTimeout, 30},
    };
    // Field and value are copied into each lambda, because the table dies when the constructor
    // returns. The buttons come in pairs that write two values to one field.
    for (const auto& w : serviceWrites)
        ConnectButton(w.button, [this, field = w.field, value = w.value] {
            SetServiceTableValue(SF::kTable, field, value);
        });
    ConnectButton(ui->btnWriteLogging, [this] {
        // The combo's index is written as the field value.
        SetServiceTableValue(SF::kTable, SF::Logging, ui->cbLogging->currentIndex());
    });

    const struct {
        QPushButton* button;
        QByteArray command;
    } commands[] = {
        {ui->btnNetwork100On, Ext::Build(Ext::Network100, Params({1, 1}))},
        {ui->btnNetwork100Off, Ext::Build(Ext::Network100, Params({1, 0}))},
        {ui->btnFormatSd, Ext::Build(Ext::FormatSdCard)},
        {ui->btnLoaderMode, Ext::Build(Ext::LoaderMode)},
        {ui->btnLastDocumentDate, Ext::Build(Ext::LastDocumentDate, Params({1, 2, 3, 4}))},
    };
    // The command bytes are copied into each lambda, so they are built once here rather than on
    // every click.
    for (const auto& c : commands)
        ConnectButton(c.button, [this, bytes = c.command] { SendExtended(bytes); });
    ConnectButton(ui->btnBoardVersion, [this] { BoardVersionClick(); });
    ConnectButton(ui->btnOSUSupport, [this] { OSUSupportClick(); });
}

TfmExtendedService::~TfmExtendedService() = default;

void TfmExtendedService::SetTableValue(int table, int field, int value) {
    TDriver& d = Driver();
    d.SetTableNumber(table);
    // The row is always 1, and the field's structure is fetched before the write.
    d.SetRowNumber(1);
    d.SetFieldNumber(field);
    d.SetValueOfFieldInteger(value);
    Check(d.GetFieldStruct());
    Check(d.WriteTable());
}

void TfmExtendedService::SetServiceTableValue(int table, int field, int value) {
    TDriver& d = Driver();
    // The operator's password comes back whatever happens.
    const int saved = d.Password();
    const auto restore = qScopeGuard([&d, saved] { d.SetPassword(saved); });
    d.SetTableNumber(table);
    d.SetRowNumber(1);
    d.SetFieldNumber(field);
    d.SetValueOfFieldInteger(value);
    Check(d.GetFieldStruct());
    // The service password is set only after GetFieldStruct, so the read runs under the operator's
    // password and only the write runs under the service one.
    d.SetPassword(Ledgra::kServicePassword);
    Check(d.WriteTable());
}

void TfmExtendedService::SendExtended(const QByteArray& command) {
    Check(Driver().SendCommand(command));
}

QString TfmExtendedService::BoardVersionOf(const QByteArray& answer) {
    const QString text = QString::fromLatin1(answer.mid(Ext::kAnswerHeader));
    qsizetype first = 0, last = text.size();
    // Trims every character at or below the space from both ends, so the header followed by "
    // V1\r\n" gives "V1". An answer no longer than the header gives empty text.
    while (first < last && text[first] <= QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] <= QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

void TfmExtendedService::BoardVersionClick() {
    // Cleared first, so the field never shows an earlier answer.
    ui->edtBoardVersion->clear();
    TDriver& d = Driver();
    Check(d.SendCommand(Ext::Build(Ext::BoardVersion)));
    ui->edtBoardVersion->setText(BoardVersionOf(HexToStr(d.TransferBytes())));
}

QString TfmExtendedService::OSUSupportText(int status) {
    switch (status) {
    case Ledgra::OSUSupport::Inactive:
        return Tr("0x00, ФН поддерживает ОСУ, режим ОСУ не активен");
    case Ledgra::OSUSupport::Active:
        return Tr("0x01, ФН поддерживает ОСУ и ОСУ активна");
    case Ledgra::OSUSupport::NotSupported:
        return Tr("0xFF, ФН не поддерживает ОСУ");
    default:
        // For example, status 5 gives "5, Неизвестное значение".
        return QString::number(status) + Tr(", Неизвестное значение");
    }
}

void TfmExtendedService::OSUSupportClick() {
    ui->edtOSUSupport->clear();
    TDriver& d = Driver();
    d.FNGetOSUSupportStatus();
    // The result code is read directly rather than through Check; on a nonzero code the field
    // stays empty.
    if (d.ResultCode() == 0)
        ui->edtOSUSupport->setText(OSUSupportText(d.FNOSUSupportStatus()));
}

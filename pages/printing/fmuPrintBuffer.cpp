/*
 * Reads the register's print buffer back into the memo. The line count and the printed-line count
 * come from ReadPrintBufferLineNumber. One line comes from ReadPrintBufferLine at the chosen
 * number and format. Reading everything loops over the count. The Stop button only sets FStopFlag,
 * which the loop tests before each line, and processEvents inside the loop is what lets that click
 * through. EnableButtons keeps Stop disabled whenever the page's buttons are turned back on.
 */
#include "pages/printing/fmuPrintBuffer.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuPrintBuffer.h"

#include <QCoreApplication>

TfmPrintBuffer::TfmPrintBuffer(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintBuffer>()) {
    ui->setupUi(this);
    // The format list starts at AllPlaces.
    ui->cbPrintBufferFormat->setCurrentIndex(Ledgra::TextPrint::AllPlaces);
    // Stop is enabled only by the read-all handler.
    ui->btnStop->setEnabled(false);
    ConnectButton(ui->btnReadPrintBufferLineNumber,
                  [this] { btnReadPrintBufferLineNumberClick(); });
    ConnectButton(ui->btnReadPrintBufferLine, [this] { btnReadPrintBufferLineClick(); });
    ConnectButton(ui->btnReadPrintBuffer, [this] { btnReadPrintBufferClick(); });
    ConnectButton(ui->btnClearPrintBuffer, [this] { Check(Driver().ClearPrintBuffer()); });
    connect(ui->btnClear, &QPushButton::clicked, ui->Memo, &QPlainTextEdit::clear);
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { FStopFlag = true; });
}

TfmPrintBuffer::~TfmPrintBuffer() = default;

void TfmPrintBuffer::EnableButtons(bool value) {
    // The base call is made first, so disabling Stop afterwards wins when the buttons are
    // re-enabled.
    TPage::EnableButtons(value);
    if (value)
        ui->btnStop->setEnabled(false);
}

void TfmPrintBuffer::AddLine(const QString& line) {
    ui->Memo->appendPlainText(line);
}

void TfmPrintBuffer::btnReadPrintBufferLineNumberClick() {
    ui->Memo->clear();
    TDriver& d = Driver();
    Check(d.ReadPrintBufferLineNumber());
    AddLine(QStringLiteral("%1 : %2")
                .arg(Tr("Количество строк в буфере печати"))
                .arg(d.PrintBufferLineNumber()));
    // The printed-line count is read from LineNumber after the same command, so it needs no second
    // request.
    AddLine(QStringLiteral("%1 : %2").arg(Tr("Количество напечатаных строк")).arg(d.LineNumber()));
}

void TfmPrintBuffer::btnReadPrintBufferLineClick() {
    ui->Memo->clear();
    TDriver& d = Driver();
    d.SetLineNumber(ui->seLineNumber->value());
    d.SetPrintBufferFormat(ui->cbPrintBufferFormat->currentIndex());
    Check(d.ReadPrintBufferLine());
    AddLine(d.StringForPrinting());
}

void TfmPrintBuffer::btnReadPrintBufferClick() {
    // Resets the flag so that a stop from an earlier run does not end this read at once.
    FStopFlag = false;
    ui->btnStop->setEnabled(true);
    ui->Memo->clear();
    TDriver& d = Driver();
    d.SetPrintBufferFormat(ui->cbPrintBufferFormat->currentIndex());
    Check(d.ReadPrintBufferLineNumber());
    const int count = d.PrintBufferLineNumber();
    for (int k = 0; k < count && !FStopFlag; ++k) {
        d.SetLineNumber(k);
        Check(d.ReadPrintBufferLine());
        AddLine(
            QStringLiteral("%1: %2").arg(k, 3, 10, QLatin1Char('0')).arg(d.StringForPrinting()));
        // Lets a Stop click and repaints run between lines. Without it, FStopFlag could not change
        // during the loop.
        QCoreApplication::processEvents();
    }
}

/*
 * Prints one line in one of four styles through PrintLine, which takes the TDriver print method as
 * a member pointer, or the whole memo line by line through TextPrint::PrintLines with FStop, which
 * the stop button sets. Every print first copies the page's ribbon check boxes into the driver
 * through SetRibbons, and the file buttons load and save the memo through TextPrint.
 */
#include "pages/printing/fmuPrintText.h"

#include "driver/untDriver.h"
#include "pages/printing/untTextPrint.h"
#include "platform/Translation.h"
#include "ui_fmuPrintText.h"

TfmPrintText::TfmPrintText(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintText>()) {
    ui->setupUi(this);
    TextPrint::LimitLength(ui->memText);
    ui->btnStop->setEnabled(false);
    connect(ui->memText, &QPlainTextEdit::textChanged, this, [this] { UpdateLineCount(); });
    // Counted once now; afterwards textChanged and showEvent keep the label current.
    UpdateLineCount();

    // The plain and the wrapping line go to a slip check too; only the line
    // in a font sends the font.
    ConnectButton(ui->btnPrintString, [this] { PrintLine(&TDriver::PrintString, true, false); });
    ConnectButton(ui->btnPrintWideString,
                  [this] { PrintLine(&TDriver::PrintWideString, false, false); });
    ConnectButton(ui->btnPrintStringWithFont,
                  [this] { PrintLine(&TDriver::PrintStringWithFont, false, true); });
    ConnectButton(ui->btnPrintStringWithWrap,
                  [this] { PrintLine(&TDriver::PrintStringWithWrap, true, false); });
    ConnectButton(ui->btnPrint, [this] { btnPrintClick(); });
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { FStop = true; });
    ConnectButton(ui->btnOpenFile, [this] { btnOpenFileClick(); });
    ConnectButton(ui->btnSaveToFile, [this] { btnSaveToFileClick(); });
    ConnectButton(ui->btnOpenNonfiscalDocument, [] { Driver().OpenNonfiscalDocument(); });
    ConnectButton(ui->btnCloseNonfiscalDocument, [] { Driver().CloseNonFiscalDocument(); });
}

TfmPrintText::~TfmPrintText() = default;

void TfmPrintText::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    if (value)
        ui->btnStop->setEnabled(false);
}

void TfmPrintText::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    UpdateLineCount();
}

void TfmPrintText::UpdateLineCount() {
    ui->lblLineCount->setText(QString::number(TextPrint::MemoLines(ui->memText).size()));
}

void TfmPrintText::SetRibbons(bool slipCheck) {
    TDriver& d = Driver();
    d.SetUseReceiptRibbon(ui->chbUseReceiptRibbon->isChecked());
    d.SetUseJournalRibbon(ui->chbUseJournalRibbon->isChecked());
    d.SetUseSlipDocument(ui->chbUseSlipDocument->isChecked());
    d.SetCarryStrings(ui->chbCarryStrings->isChecked());
    d.SetDelayedPrint(ui->chbDelayedPrint->isChecked());
    if (slipCheck)
        d.SetUseSlipCheck(ui->chbUseSlipCheck->isChecked());
}

// The driver's result of the print call is discarded; the font type is sent after the string and
// only for the font button.
void TfmPrintText::PrintLine(int (TDriver::*print)(), bool slipCheck, bool withFont) {
    SetRibbons(slipCheck);
    TDriver& d = Driver();
    d.SetStringForPrinting(ui->edtString->text());
    if (withFont)
        d.SetFontType(ui->seFontType->value());
    (d.*print)();
}

void TfmPrintText::btnPrintClick() {
    // Passing false leaves UseSlipCheck as the driver last had it; the font type is set once for
    // all the memo's lines.
    SetRibbons(false);
    Driver().SetFontType(ui->seFontType->value());
    // Reset before each run, so a stop click from an earlier run does not end this one.
    FStop = false;
    ui->btnStop->setEnabled(true);
    TextPrint::PrintLines(*this, TextPrint::MemoLines(ui->memText), FStop);
}

void TfmPrintText::btnOpenFileClick() {
    const QString file = TextPrint::AskOpenFile(this, QStringLiteral("PrintText"));
    // An empty name leaves the memo untouched.
    if (!file.isEmpty())
        TextPrint::LoadMemo(ui->memText, file);
}

void TfmPrintText::btnSaveToFileClick() {
    const QString file = TextPrint::AskSaveFile(this, QStringLiteral("PrintText"));
    if (!file.isEmpty())
        TextPrint::SaveMemo(ui->memText, file);
}

/*
 * Fills the memo with a character table from TextPrint or a loaded file and prints it line by line
 * through TextPrint::PrintLines, stoppable through FStopFlag. The font dialog changes only how the
 * memo looks on screen.
 */
#include "pages/printing/fmuTestEncoding.h"

#include "driver/untDriver.h"
#include "pages/printing/untTextPrint.h"
#include "platform/Translation.h"
#include "ui_fmuTestEncoding.h"

#include <QFontDialog>

TfmTestEncoding::TfmTestEncoding(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmTestEncoding>()) {
    ui->setupUi(this);
    TextPrint::LimitLength(ui->memText);
    ui->btnStop->setEnabled(false);
    // No count is set here; showEvent sets the first one when the page appears.
    connect(ui->memText, &QPlainTextEdit::textChanged, this, [this] { UpdateLineCount(); });

    ConnectButton(ui->btnPrint, [this] { btnPrintClick(); });
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { FStopFlag = true; });
    ConnectButton(ui->btnLoad, [this] {
        const QString file = TextPrint::AskOpenFile(this, QStringLiteral("TestEncoding"));
        if (!file.isEmpty())
            TextPrint::LoadMemo(ui->memText, file);
    });
    ConnectButton(ui->btnSave, [this] {
        const QString file = TextPrint::AskSaveFile(this, QStringLiteral("TestEncoding"));
        if (!file.isEmpty())
            TextPrint::SaveMemo(ui->memText, file);
    });
    // Each table replaces the memo's whole text, which fires textChanged and so updates the line
    // count.
    ConnectButton(ui->btnCodePage, [this] { SetLines(TextPrint::CodePageLines()); });
    ConnectButton(ui->btnDeviceCodePage, [this] { SetLines(TextPrint::DeviceCodePageLines()); });
    ConnectButton(ui->btnArmenian, [this] { SetLines(TextPrint::ArmenianLines()); });
    ConnectButton(ui->btnFont, [this] { btnFontClick(); });
}

TfmTestEncoding::~TfmTestEncoding() = default;

void TfmTestEncoding::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    if (value)
        ui->btnStop->setEnabled(false);
}

void TfmTestEncoding::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    UpdateLineCount();
}

void TfmTestEncoding::UpdateLineCount() {
    ui->lblLineCount->setText(QString::number(TextPrint::MemoLines(ui->memText).size()));
}

void TfmTestEncoding::SetLines(const QStringList& lines) {
    ui->memText->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmTestEncoding::btnPrintClick() {
    TDriver& d = Driver();
    d.SetFontType(ui->seFontType->value());
    // The ribbons are fixed here, not read from check boxes: receipt, journal and slip document
    // on, slip check off.
    d.SetUseReceiptRibbon(true);
    d.SetUseJournalRibbon(true);
    d.SetUseSlipDocument(true);
    d.SetUseSlipCheck(false);
    // Cleared before each run so an earlier stop click does not end this one.
    FStopFlag = false;
    ui->btnStop->setEnabled(true);
    TextPrint::PrintLines(*this, TextPrint::MemoLines(ui->memText), FStopFlag);
}

void TfmTestEncoding::btnFontClick() {
    // The memo's screen font only; nothing goes to the driver.
    QFontDialog dialog(ui->memText->font(), this);
    dialog.setObjectName(QStringLiteral("dlgFont"));
    // The selected font is applied only when the dialog is accepted; otherwise the memo keeps its
    // font.
    if (dialog.exec() == QDialog::Accepted)
        ui->memText->setFont(dialog.selectedFont());
}

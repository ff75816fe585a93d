/*
 * Prints lines of dots with PrintLine. One button sends hex data typed by the user, after setting
 * the ribbons and swap flag. The other builds a black line of 0xFF bytes as long as asked and
 * refuses any length beyond the widest line the device allows.
 */
#include "pages/printing/fmuPrintLine.h"

#include "driver/untDriver.h"
#include "pages/printing/untGraphicsSteps.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuPrintLine.h"

TfmPrintLine::TfmPrintLine(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintLine>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnPrintLine, [this] { btnPrintLineClick(); });
    ConnectButton(ui->btnPrintBlackLine, [this] { btnPrintBlackLineClick(); });
}

TfmPrintLine::~TfmPrintLine() = default;

void TfmPrintLine::btnPrintLineClick() {
    TDriver& d = Driver();
    GraphicsSteps::SetRibbons(*this);
    d.SetLineDataHex(ui->edtLineDataHex->text());
    d.SetLineNumber(ui->seLineNumber->value());
    d.SetLineSwapBytes(ui->chbLineSwapBytes->isChecked());
    d.PrintLine();
}

void TfmPrintLine::btnPrintBlackLineClick() {
    TDriver& d = Driver();
    // Font 1 is set before either width source is read.
    d.SetFontType(1);
    // The widest line in bytes: the device tells it in dots.
    int width = d.MaxLineWidth() / 8;
    // A zero MaxLineWidth falls back to GetFontMetrics and PrintWidth, and if that call fails the
    // handler returns without printing. For example, a PrintWidth of 512 dots gives 64 bytes.
    if (width == 0) {
        if (d.GetFontMetrics() != 0)
            return;
        width = d.PrintWidth() / 8;
    }
    const int length = ui->seBlackLineLength->value();
    // A length equal to the width is allowed, and only a longer one throws.
    if (length > width)
        throw EError(Tr("Неверная длина линии"));
    // A negative length is no line at all: zero bytes, never a negative size.
    d.SetLineData(GraphicsSteps::Latin1(QByteArray(qMax(0, length), char(0xFF))));
    d.SetLineNumber(ui->seBlackLineCount->value());
    d.PrintLine();
}

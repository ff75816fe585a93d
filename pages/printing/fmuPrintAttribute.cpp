/*
 * Sends numbered attributes to the driver through PrintAttribute. One button sends a single number
 * with the memo's text as its value. The other walks every number from 0 through
 * kMaxAttributeNumber with a single space as the value.
 */
#include "pages/printing/fmuPrintAttribute.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "pages/printing/untTextPrint.h"
#include "platform/Translation.h"
#include "ui_fmuPrintAttribute.h"

TfmPrintAttribute::TfmPrintAttribute(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintAttribute>()) {
    ui->setupUi(this);
    TextPrint::LimitLength(ui->memAttributeValue);
    ConnectButton(ui->btnPrintAttribute, [this] { btnPrintAttributeClick(); });
    ConnectButton(ui->btnPrintAttributes, [this] { btnPrintAttributesClick(); });
}

TfmPrintAttribute::~TfmPrintAttribute() = default;

void TfmPrintAttribute::btnPrintAttributeClick() {
    TDriver& d = Driver();
    d.SetAttributeNumber(ui->seAttributeNumber->value());
    // The memo's lines are joined with CR LF, so a value typed on several lines reaches the driver
    // as one string.
    d.SetAttributeValue(TextPrint::MemoLines(ui->memAttributeValue).join(QStringLiteral("\r\n")));
    d.PrintAttribute();
}

void TfmPrintAttribute::btnPrintAttributesClick() {
    // Every number, whatever each one answers.
    TDriver& d = Driver();
    // The upper bound is inclusive, so the loop makes kMaxAttributeNumber + 1 calls, and no result
    // can end it early.
    for (int number = 0; number <= Ledgra::TextPrint::kMaxAttributeNumber; ++number) {
        d.SetAttributeNumber(number);
        d.SetAttributeValue(QStringLiteral(" "));
        d.PrintAttribute();
    }
}

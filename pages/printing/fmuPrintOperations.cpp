/*
 * Wires buttons straight to driver commands: feeding with ribbon choices and a line count, a test
 * run with a period and its interruption, a paper cut, continuing a print and a journal operation.
 * Each handler reads its parameters from the widgets right before its command. No handler checks a
 * result.
 */
#include "pages/printing/fmuPrintOperations.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuPrintOperations.h"

namespace {
constexpr int kPartialCut = 1; // the item "неполная" of the cut types
} // namespace

TfmPrintOperations::TfmPrintOperations(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintOperations>()) {
    ui->setupUi(this);
    ui->cbOperationType->setCurrentIndex(0);
    ConnectButton(ui->btnFeedDocument, [this] {
        TDriver& d = Driver();
        d.SetUseReceiptRibbon(ui->chbUseReceiptRibbon->isChecked());
        d.SetUseJournalRibbon(ui->chbUseJournalRibbon->isChecked());
        d.SetUseSlipDocument(ui->chbUseSlipDocument->isChecked());
        d.SetStringQuantity(ui->seStringQuantity->value());
        d.FeedDocument();
    });
    ConnectButton(ui->btnTest, [this] {
        TDriver& d = Driver();
        d.SetRunningPeriod(ui->seRunningPeriod->value());
        d.Test();
    });
    ConnectButton(ui->btnInterruptTest, [] { Driver().InterruptTest(); });
    ConnectButton(ui->btnCutCheck, [this] {
        TDriver& d = Driver();
        // SetCutType gets a bool, which is true only for the partial item; every other index gives
        // false.
        d.SetCutType(ui->cbCutType->currentIndex() == kPartialCut);
        d.CutCheck();
    });
    ConnectButton(ui->btnContinuePrint, [] { Driver().ContinuePrint(); });
    ConnectButton(ui->btnJournalOperation, [this] {
        TDriver& d = Driver();
        // The operation type is the list index as it stands, starting from item 0 as set above.
        d.SetOperationType(ui->cbOperationType->currentIndex());
        d.JournalOperation();
    });
}

TfmPrintOperations::~TfmPrintOperations() = default;

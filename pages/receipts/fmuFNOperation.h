#pragma once
// The page "Операции ФН": a fiscal receipt built step by step through the
// driver — open (or open a correction receipt), add items, subtotal, close
// with up to sixteen payment types — and the cash-in and cash-out, print
// continuation, copy of the last document, administrative cancellation and
// the fiscal storage's non-clearable sums. The item-with-agent button also
// sends the agent attributes of the page "Агент".

#include "driver/Currency.h"
#include "shell/untPages.h"

#include <array>
#include <memory>

namespace Ui {
class TfmFNOperation;
}

class TfmFNOperation : public TPage {
    Q_OBJECT
public:
    explicit TfmFNOperation(QWidget* parent = nullptr);
    ~TfmFNOperation() override;

    // The receipt type ("Тип:") as the driver's OpenCheck takes it and as
    // the settlement sign FNOperation takes.
    static int DriverCheckType(int index);
    static int SettlementSign(int index);
    // An amount in its shortest decimal form with the system's separator.
    static QString ShortAmount(Currency amount);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillLists();
    void UpdateEnabled();
    // The chosen payment subject is one of the goods of codes 30 to 33,
    // which alone carry an assigned status.
    bool CarriesStatus() const;
    void ClearResult();
    void AddResult(const QString& line);

    void btnOpenCheckClick();
    void btnFNOpenCheckCorrectionClick();
    void btnFNOperationClick();
    void btnFNOperationAgentClick();
    void btnCheckSubTotalClick();
    void btnFNCloseCheckExClick();
    void btnFNGetNonClearableSummClick();
    void btnCashIncomeClick();
    void btnCashOutcomeClick();
    void btnSysAdminCancelCheckClick();
    void btnExPaymentsClick();

    // Every item property, from the fields, in the driver's order; the
    // fields are read (and refused) before the first property is set.
    void SetItemProperties();
    // Summ1 for a cash-in or cash-out.
    void SetCashSumm();

    std::unique_ptr<Ui::TfmFNOperation> ui;
    // Summ3 ... Summ13, copied from the extra payment types dialog before a
    // receipt is closed.
    std::array<Currency, 11> FExSumms{};
};

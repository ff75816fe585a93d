#pragma once
// The page "Регистрация (устаревш.)": the register's older receipt commands,
// one button per item or document operation, four ways of closing a receipt
// (the extended close takes the sums 5 to 16 of the dialog TfmExPayments2).

#include "driver/Currency.h"
#include "shell/untPages.h"

#include <array>
#include <memory>

class TDriver;

namespace Ui {
class TfmReceipt;
}

class TfmReceipt : public TPage {
    Q_OBJECT
public:
    explicit TfmReceipt(QWidget* parent = nullptr);
    ~TfmReceipt() override;

    // Switches four captions by the model's receipt wording.
    void UpdatePage() override;

private:
    // The fields every item operation sends, then Connect and the item's name.
    void SetParams(TDriver& d);
    void ItemOperation(int (TDriver::*method)());
    void CashOperation(int (TDriver::*method)());
    void CancelOperation(int (TDriver::*method)());
    void btnCheckSubTotalClick();
    void btnOpenCheckClick();
    void btnExPaymentsClick();
    // "Закрыть чек" and "Закр. чека c КПК".
    void CloseCheck(bool withKPK);
    void btnCloseCheckExClick();
    void btnCloseCheckBelClick();
    void btnExcisableOperationClick();
    // What the closes read from the page, all before anything is set: the
    // length checks (of the sums too when asked), the sums, the discount.
    struct TCloseFields {
        std::array<Currency, 4> summs;
        double discountOnCheck = 0;
    };
    TCloseFields ReadCloseFields(bool checkSummLengths) const;
    void SetSumms(TDriver& d, const TCloseFields& f);
    void SetTaxes(TDriver& d);
    // "Сдача" from Change on success, emptied on failure.
    void ShowChange(TDriver& d, int resultCode);

    std::unique_ptr<Ui::TfmReceipt> ui;
    // The sums 5 to 16 of the dialog, as of the last extended close.
    std::array<Currency, 12> FExSumms{};
};

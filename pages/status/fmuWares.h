#pragma once
// The page "Товары": one entry of the register's ware base read, written and
// deleted, and the money registers of a ware.

#include "pages/report/untReport.h"
#include "shell/untPages.h"

#include "driver/Currency.h"

#include <array>
#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class TfmWares;
}

class TfmWares : public TPage {
    Q_OBJECT
public:
    explicit TfmWares(QWidget* parent = nullptr);
    ~TfmWares() override;

private:
    void btnReadWareClick();
    void btnUpdateWareClick();
    void btnDeleteWareClick();
    void btnGetWareBaseCashRegsClick();

    std::array<QComboBox*, 4> TaxBoxes() const;

    std::unique_ptr<Ui::TfmWares> ui;
    TReport FReport{nullptr};
    // The price last read and the text shown for it: the text may lack the
    // decimals, so an unchanged field writes back the price itself.
    struct ReadPrice {
        QString text;
        Currency value;
    };
    std::optional<ReadPrice> FReadPrice;
};

#pragma once
// The page "Тестовый чек": a receipt of a number of one-kopeck sales, each
// followed by a number of text lines, on a locked port.

#include "common/untBusyRetry.h"
#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmTestReceipt;
}

class TfmTestReceipt : public TPage {
    Q_OBJECT
public:
    explicit TfmTestReceipt(QWidget* parent = nullptr);
    ~TfmTestReceipt() override;

    // How a sale or the close is tried again while the register prints
    // (tests shorten it).
    TBusyRetry& BusyRetry() { return FBusyRetry; }

private:
    void btnTestReceiptClick();
    void PrintReceipt();

    std::unique_ptr<Ui::TfmTestReceipt> ui;
    TBusyRetry FBusyRetry;
};

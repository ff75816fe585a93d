#pragma once
// The page "CashCore": the text of an error code, as the register gives it.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmCashCore;
}

class TfmCashCore : public TPage {
    Q_OBJECT
public:
    explicit TfmCashCore(QWidget* parent = nullptr);
    ~TfmCashCore() override;

private:
    void btnReadErrorDescriptionClick();

    std::unique_ptr<Ui::TfmCashCore> ui;
};

#pragma once
// The page "Презентер": the receipt presenter at the exit slot — issue or
// hold the receipt, open and close its shutter, show its paper sensors.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPresenter;
}

class TfmPresenter : public TPage {
    Q_OBJECT
public:
    explicit TfmPresenter(QWidget* parent = nullptr);
    ~TfmPresenter() override;

private:
    void OutputReceipt(int type);
    void btnGetStatusClick();

    std::unique_ptr<Ui::TfmPresenter> ui;
};

#pragma once
// The page "НИ 2": the short reports of the journal over shifts or dates and
// its activation parameters; every action asks the tax inspector's confirmation.

#include "driver/TLedgra.h"
#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmTaxOfficer2;
}

class TfmTaxOfficer2 : public TPage {
    Q_OBJECT
public:
    explicit TfmTaxOfficer2(QWidget* parent = nullptr);
    ~TfmTaxOfficer2() override;

private:
    std::unique_ptr<Ui::TfmTaxOfficer2> ui;
    void ConnectNI(QAbstractButton* button, std::function<void()> handler);
    void ClearResults();
    void ShortReport(int (TLedgra::*method)());
};

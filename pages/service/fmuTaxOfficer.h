#pragma once
// The page "НИ": the older fiscal memory as the tax inspector uses it:
// fiscalization, its parameters, the fiscal reports over shifts or dates.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmTaxOfficer;
}

class TfmTaxOfficer : public TPage {
    Q_OBJECT
public:
    explicit TfmTaxOfficer(QWidget* parent = nullptr);
    ~TfmTaxOfficer() override;

private:
    std::unique_ptr<Ui::TfmTaxOfficer> ui;
    // Connects a button whose handler asks the tax inspector's confirmation
    // first (on registers that lock on a wrong password).
    void ConnectNI(QAbstractButton* button, std::function<void()> handler,
                   bool askFiscalization = false);
    void ShowRange();
    void btnFiscalizationClick();
    void btnGetFiscalizationParametersClick();
};

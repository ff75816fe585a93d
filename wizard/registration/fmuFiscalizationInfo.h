#pragma once
// The result step "Печать чека о фискализации": the registration document
// read back, shown as the report, printed on the register and saved.

#include "wizard/frame/ParamPage.h"
#include "wizard/registration/untSlip.h"

#include <memory>

namespace Ui {
class TfmFiscalizationInfo;
}

class TfmFiscalizationInfo : public TParamPage {
    Q_OBJECT
public:
    explicit TfmFiscalizationInfo(QWidget* parent = nullptr);
    ~TfmFiscalizationInfo() override;

    void OnShow() override;
    void Next() override;

private:
    void btnPrintClick();
    void btnSaveClick();
    void btnSaveX5Click();
    TSlip FSlip;
    std::unique_ptr<Ui::TfmFiscalizationInfo> ui;
};

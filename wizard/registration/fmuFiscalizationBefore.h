#pragma once
// The summary step "Регистрация ККТ": what the registration will send; Next
// registers or re-registers the register.

#include "wizard/frame/ParamPage.h"
#include "wizard/registration/untSlip.h"

#include <memory>

namespace Ui {
class TfmFiscalizationBefore;
}

class TfmFiscalizationBefore : public TParamPage {
    Q_OBJECT
public:
    explicit TfmFiscalizationBefore(QWidget* parent = nullptr);
    ~TfmFiscalizationBefore() override;

    void OnShow() override;
    void Next() override;

private:
    TSlip FSlip;
    std::unique_ptr<Ui::TfmFiscalizationBefore> ui;
};

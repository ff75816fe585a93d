#pragma once
// X5 mode, "Параметры регистрации (X5)": cashier, format version and the
// reason of a re-registration.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmRegParamsX5;
}

class TfmRegParamsX5 : public TParamPage {
    Q_OBJECT
public:
    explicit TfmRegParamsX5(QWidget* parent = nullptr);
    ~TfmRegParamsX5() override;

    void OnShow() override;
    void Next() override;

private:
    std::unique_ptr<Ui::TfmRegParamsX5> ui;
};

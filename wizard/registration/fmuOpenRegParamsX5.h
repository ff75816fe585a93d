#pragma once
// X5 mode, "Открыть файл с парметрами (X5)": the registration parameter file
// the retail customer prepared.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmOpenRegParamsX5;
}

class TfmOpenRegParamsX5 : public TParamPage {
    Q_OBJECT
public:
    explicit TfmOpenRegParamsX5(QWidget* parent = nullptr);
    ~TfmOpenRegParamsX5() override;

    void Next() override;

private:
    std::unique_ptr<Ui::TfmOpenRegParamsX5> ui;
};

#pragma once
// X5 mode, "Сохранить параметры ФР (X5)": the register parameter file for the
// retail customer.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmKKTParamsX5;
}

class TfmKKTParamsX5 : public TParamPage {
    Q_OBJECT
public:
    explicit TfmKKTParamsX5(QWidget* parent = nullptr);
    ~TfmKKTParamsX5() override;

    void Next() override;

private:
    std::unique_ptr<Ui::TfmKKTParamsX5> ui;
};

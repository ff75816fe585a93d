#pragma once
// The step "Настройки места установки ККТ": user, cashier, address and place
// of settlement, sender e-mail and the cashier's ИНН.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmUserParams;
}

class TfmUserParams : public TParamPage {
    Q_OBJECT
public:
    explicit TfmUserParams(QWidget* parent = nullptr);
    ~TfmUserParams() override;

    void OnShow() override;
    void Next() override;

private:
    std::unique_ptr<Ui::TfmUserParams> ui;
};

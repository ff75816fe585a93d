#pragma once
// The step "Введите ИНН и РНМ ККТ": the taxpayer number and the register's
// registration number, checked against each other and the register's serial.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmINN;
}

class TfmINN : public TParamPage {
    Q_OBJECT
public:
    explicit TfmINN(QWidget* parent = nullptr);
    ~TfmINN() override;

    void OnShow() override;
    void Next() override;

private:
    std::unique_ptr<Ui::TfmINN> ui;
};

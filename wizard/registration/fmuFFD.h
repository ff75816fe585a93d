#pragma once
// The step "Версия ФФД": the fiscal document format version of the
// registration, offered as the register has it.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmFFD;
}

class TfmFFD : public TParamPage {
    Q_OBJECT
public:
    explicit TfmFFD(QWidget* parent = nullptr);
    ~TfmFFD() override;

    void OnShow() override;
    void Next() override;

private:
    std::unique_ptr<Ui::TfmFFD> ui;
};

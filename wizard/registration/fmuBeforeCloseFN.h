#pragma once
// Step "Закрытие архива ФН", first part: the cashier who closes the archive.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmBeforeCloseFN;
}

class TfmBeforeCloseFN : public TParamPage {
    Q_OBJECT
public:
    explicit TfmBeforeCloseFN(QWidget* parent = nullptr);
    ~TfmBeforeCloseFN() override;

    void Next() override;

private:
    std::unique_ptr<Ui::TfmBeforeCloseFN> ui;
};

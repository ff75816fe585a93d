#pragma once
// The step "Выберите тип работы" for the kind of taxpayer: a legal entity or an
// individual entrepreneur.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmSelectClientType;
}

class TfmSelectClientType : public TParamPage {
    Q_OBJECT
public:
    explicit TfmSelectClientType(QWidget* parent = nullptr);
    ~TfmSelectClientType() override;

    void OnShow() override;
    void Next() override;

private:
    std::unique_ptr<Ui::TfmSelectClientType> ui;
};

#pragma once
// The page "Реквизиты": one numbered attribute with its value, or every
// number 0..255 with a blank value.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintAttribute;
}

class TfmPrintAttribute : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintAttribute(QWidget* parent = nullptr);
    ~TfmPrintAttribute() override;

private:
    void btnPrintAttributeClick();
    void btnPrintAttributesClick();

    std::unique_ptr<Ui::TfmPrintAttribute> ui;
};

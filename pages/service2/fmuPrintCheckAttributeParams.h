#pragma once
// The page "Печать реквизитов": which attributes the register prints on a
// receipt, table 17's print mask edited bit by bit.

#include "pages/service2/untBitMaskPage.h"

class TfmPrintCheckAttributeParams : public TBitMaskPage {
    Q_OBJECT
public:
    explicit TfmPrintCheckAttributeParams(QWidget* parent = nullptr);
};

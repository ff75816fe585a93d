#pragma once
// The page "Минимизация ЭФ": which tags the register leaves out of the
// electronic form of a receipt, table 17's minimisation mask bit by bit.

#include "pages/service2/untBitMaskPage.h"

class TfmMinimizeEF : public TBitMaskPage {
    Q_OBJECT
public:
    explicit TfmMinimizeEF(QWidget* parent = nullptr);
};

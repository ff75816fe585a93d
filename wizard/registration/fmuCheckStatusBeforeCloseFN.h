#pragma once
// The pre-check before the fiscal storage's archive is closed.

#include "wizard/registration/fmuCheckStatus.h"

class TFmCheckStatusBeforeCloseFN : public TfmCheckStatus {
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override;
};

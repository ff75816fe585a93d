#pragma once
// The pre-checks before a registration and before a re-registration.

#include "wizard/registration/fmuCheckStatus.h"

class TFmCheckStatusBeforeRegistration : public TfmCheckStatus {
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override;
};

class TFmCheckStatusBeforeReRegistration : public TfmCheckStatus {
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override;
};

/*
 * Declares the last wizard page, which reports whether operator settings were written and whose
 * Next returns to device connection.
 */
#pragma once
// The final step "Завершение".

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmFinalMessage;
}

class TfmFinalMessage : public TParamPage {
    Q_OBJECT
public:
    explicit TfmFinalMessage(QWidget* parent = nullptr);
    ~TfmFinalMessage() override;

    void OnShow() override;
    void Next() override;

private:
    std::unique_ptr<Ui::TfmFinalMessage> ui;
};

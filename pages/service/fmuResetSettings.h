#pragma once
// The page "Обнуление": the general and the technological reset.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmResetSettings;
}

class TfmResetSettings : public TPage {
    Q_OBJECT
public:
    explicit TfmResetSettings(QWidget* parent = nullptr);
    ~TfmResetSettings() override;

private:
    std::unique_ptr<Ui::TfmResetSettings> ui;
};

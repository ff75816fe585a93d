#pragma once
// The page "Перезагрузка": reboots the register.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmReboot;
}

class TfmReboot : public TPage {
    Q_OBJECT
public:
    explicit TfmReboot(QWidget* parent = nullptr);
    ~TfmReboot() override;

private:
    std::unique_ptr<Ui::TfmReboot> ui;
};

#pragma once
// The page "Программирование": the factory number, the decimal point and the
// service password.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmWriteSerial;
}

class TfmWriteSerial : public TPage {
    Q_OBJECT
public:
    explicit TfmWriteSerial(QWidget* parent = nullptr);
    ~TfmWriteSerial() override;

private:
    std::unique_ptr<Ui::TfmWriteSerial> ui;
};

#pragma once
// The page "ЛУ": the driver's logical devices (named connection profiles):
// add, delete, count, enumerate, set and read their parameters, choose the
// one in use.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmLogicDevice;
}

class TfmLogicDevice : public TPage {
    Q_OBJECT
public:
    explicit TfmLogicDevice(QWidget* parent = nullptr);
    ~TfmLogicDevice() override;

    void Initialize() override;

private:
    void SetLDParams();
    void GetLDParams();
    void SetNumber();

    std::unique_ptr<Ui::TfmLogicDevice> ui;
};

#pragma once
// Step "Отчет о текущем состоянии расчетов": prints the settlement state
// report and returns to the job list.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmCalculationStateReport;
}

class TfmCalculationStateReport : public TParamPage {
    Q_OBJECT
public:
    explicit TfmCalculationStateReport(QWidget* parent = nullptr);
    ~TfmCalculationStateReport() override;

    void Next() override;

private:
    std::unique_ptr<Ui::TfmCalculationStateReport> ui;
};

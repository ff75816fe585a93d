#pragma once
// The page "Отчеты": opening and closing the shift and the register's
// reports; the few results it writes itself go to its memo.

#include "pages/report/untReport.h"
#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmReports;
}

class TfmReports : public TPage {
    Q_OBJECT
public:
    explicit TfmReports(QWidget* parent = nullptr);
    ~TfmReports() override;

private:
    // " " + the name padded to 24 + ": " + the value.
    void AddLine(const QString& name, const QString& value);
    void btnOpenSessionClick();
    void btnFNBuildCalculationStateReportClick();

    std::unique_ptr<Ui::TfmReports> ui;
    TReport FLines;
};

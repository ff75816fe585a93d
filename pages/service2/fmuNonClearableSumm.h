#pragma once
// The page "Необнуляемые суммы": the fiscal storage's non-clearable totals,
// the four kinds at once or the extended sums of one kind.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmNonClearableSumm;
}

class TfmNonClearableSumm : public TPage {
    Q_OBJECT
public:
    explicit TfmNonClearableSumm(QWidget* parent = nullptr);
    ~TfmNonClearableSumm() override;

private:
    void btnGetSummClick();
    void btnGetSummExClick();
    void btnGetAllSummExClick();
    // The extended query of one kind (1..5) and its lines.
    void QueryEx(int type);
    void AddLine(const QString& line);

    std::unique_ptr<Ui::TfmNonClearableSumm> ui;
};

#pragma once
// The page "Чек коррекции (ФФД 1.05)": a correction receipt built by the
// register in one step from its totals by form of payment and tax rate,
// optionally after the tags of its founding document; and the older build
// of one sum.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmFNOperation2;
}

class TfmFNOperation2 : public TPage {
    Q_OBJECT
public:
    explicit TfmFNOperation2(QWidget* parent = nullptr);
    ~TfmFNOperation2() override;

private:
    int CalculationSign() const;
    void BuildV2();
    void SendFoundingDocument();
    void AddResultLines();
    void ClearResult();

    void btnBeginCorrectionClick();
    void btnBuildCorrection2Click();
    void btnBuildWithFoundingClick();
    void btnBuildCorrection1Click();

    std::unique_ptr<Ui::TfmFNOperation2> ui;
};

#pragma once
// The page "Линия": a line of dots given as hex, and a black line as wide as
// asked, each printed a number of times.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintLine;
}

class TfmPrintLine : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintLine(QWidget* parent = nullptr);
    ~TfmPrintLine() override;

private:
    void btnPrintLineClick();
    void btnPrintBlackLineClick();

    std::unique_ptr<Ui::TfmPrintLine> ui;
};

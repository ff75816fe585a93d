#pragma once
// The page "Текст": single lines in several styles, a whole text printed line
// by line (stoppable), text files, and the non-fiscal document.

#include "shell/untPages.h"

#include <memory>

class TDriver;

namespace Ui {
class TfmPrintText;
}

class TfmPrintText : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintText(QWidget* parent = nullptr);
    ~TfmPrintText() override;

    void EnableButtons(bool value) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The ribbon flags, before every print button; UseSlipCheck for the
    // single-line buttons only.
    void SetRibbons(bool slipCheck);
    void PrintLine(int (TDriver::*print)(), bool slipCheck, bool withFont);
    void btnPrintClick();
    void btnOpenFileClick();
    void btnSaveToFileClick();
    void UpdateLineCount();

    std::unique_ptr<Ui::TfmPrintText> ui;
    bool FStop = false;
};

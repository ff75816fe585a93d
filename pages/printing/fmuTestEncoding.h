#pragma once
// The page "Кодировки": a text printed line by line in a chosen font
// (stoppable), and character tables to print: the screen's first 256 codes,
// the same codes as character references for the device, and Armenian.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmTestEncoding;
}

class TfmTestEncoding : public TPage {
    Q_OBJECT
public:
    explicit TfmTestEncoding(QWidget* parent = nullptr);
    ~TfmTestEncoding() override;

    void EnableButtons(bool value) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnPrintClick();
    void btnFontClick();
    void SetLines(const QStringList& lines);
    void UpdateLineCount();

    std::unique_ptr<Ui::TfmTestEncoding> ui;
    bool FStopFlag = false;
};

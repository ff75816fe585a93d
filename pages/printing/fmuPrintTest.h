#pragma once
// The page "Тесты": printing under the port lock (meant to run from several
// programs against one device at once), the print speed and a sample of every
// font. The loops share one stop flag; closing the page sets it.

#include "shell/untPages.h"

#include <functional>
#include <memory>

namespace Ui {
class TfmPrintTest;
}

class TfmPrintTest : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintTest(QWidget* parent = nullptr);
    ~TfmPrintTest() override;

    void EnableButtons(bool value) override;

    // The milliseconds since a start, and the wait between passes (spinning on
    // the window's messages); tests put their own clock and wait here.
    std::function<qint64()> Elapsed;
    std::function<void(int ms)> Wait;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btnStartLockTestClick();
    void btnStartSpeedTestClick();
    void btnFontTestClick();
    void LockTestPass(int& repeats, int& errors, qint64 start, bool& failed);

    std::unique_ptr<Ui::TfmPrintTest> ui;
    bool FStopFlag = false;
};

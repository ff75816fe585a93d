#pragma once
// The page "Буфер": the register's print buffer read back, its line count,
// one line or all of them (stoppable), and clearing it.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintBuffer;
}

class TfmPrintBuffer : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintBuffer(QWidget* parent = nullptr);
    ~TfmPrintBuffer() override;

    void EnableButtons(bool value) override;

private:
    void btnReadPrintBufferLineNumberClick();
    void btnReadPrintBufferLineClick();
    void btnReadPrintBufferClick();
    void AddLine(const QString& line);

    std::unique_ptr<Ui::TfmPrintBuffer> ui;
    bool FStopFlag = false;
};

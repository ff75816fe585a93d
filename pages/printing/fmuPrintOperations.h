#pragma once
// The page "Операции": paper feed, the device's test run, cutting, continuing
// an interrupted print and the journal operations.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintOperations;
}

class TfmPrintOperations : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintOperations(QWidget* parent = nullptr);
    ~TfmPrintOperations() override;

private:
    std::unique_ptr<Ui::TfmPrintOperations> ui;
};

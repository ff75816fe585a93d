#pragma once
// The page "БД чеков": one document of the driver's receipt database, found
// by its number, shown or printed again.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmDB;
}

class TfmDB : public TPage {
    Q_OBJECT
public:
    explicit TfmDB(QWidget* parent = nullptr);
    ~TfmDB() override;

private:
    void ClearResults();
    // The document's number, folder and FN number into the driver.
    void SetInputs();
    void btnFindDocumentClick();
    void btnPrintDocumentClick();

    std::unique_ptr<Ui::TfmDB> ui;
};

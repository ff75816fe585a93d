#pragma once
// The page "Клише": a document title with its number, the cliché, the
// trailer and the end of a document.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintHeader;
}

class TfmPrintHeader : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintHeader(QWidget* parent = nullptr);
    ~TfmPrintHeader() override;

private:
    void btnPrintDocumentTitleClick();

    std::unique_ptr<Ui::TfmPrintHeader> ui;
};

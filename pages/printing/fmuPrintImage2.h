#pragma once
// The page "Изображение из файла": the driver loads a picture file into the
// graphics memory by itself; the page shows it and prints the loaded lines.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintImage2;
}

class TfmPrintImage2 : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintImage2(QWidget* parent = nullptr);
    ~TfmPrintImage2() override;

private:
    void btnOpenClick();
    void btnLoadImageClick();
    void btnDrawClick();
    void btnDrawExClick();
    void SetLines();
    void ShowPreview(const QString& fileName);

    std::unique_ptr<Ui::TfmPrintImage2> ui;
};

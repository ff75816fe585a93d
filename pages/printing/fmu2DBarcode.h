#pragma once
// The page "2D штрихкод": two-dimensional codes from a file loaded in blocks
// or from a string, with the parameters of each code type.

#include "shell/untPages.h"

#include <QByteArray>
#include <memory>

namespace Ui {
class Tfm2DBarcode;
}

class Tfm2DBarcode : public TPage {
    Q_OBJECT
public:
    explicit Tfm2DBarcode(QWidget* parent = nullptr);
    ~Tfm2DBarcode() override;
    void UpdatePage() override;

    // The file's content as "Открыть файл" keeps it (tests open files too).
    void OpenFile(const QString& fileName);

private:
    void btnOpenFileClick();
    void btnLoadDataClick();
    void btnPrintFromFileClick();
    void btnPrintFromStringClick();
    void SetParams();
    void UpdateLabels();
    void CutIfChecked();

    std::unique_ptr<Ui::Tfm2DBarcode> ui;
    QByteArray FData;
};

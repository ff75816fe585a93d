#pragma once
// The page "PDF417": a PDF417 symbol of a file's bytes with its columns,
// rows, module sizes and error correction, and a cut.

#include "shell/untPages.h"

#include <QByteArray>
#include <memory>

namespace Ui {
class TfmPDF417;
}

class TfmPDF417 : public TPage {
    Q_OBJECT
public:
    explicit TfmPDF417(QWidget* parent = nullptr);
    ~TfmPDF417() override;

    // Keeps the file's bytes as "Открыть файл" does.
    void OpenFile(const QString& fileName);

private:
    void btnOpenFileClick();
    void btnPrintClick();
    void btnCutClick();

    std::unique_ptr<Ui::TfmPDF417> ui;
    QByteArray FData;
};

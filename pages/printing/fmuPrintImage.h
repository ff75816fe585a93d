#pragma once
// The page "Изображение": a picture opened from a file, turned black and
// white on screen, converted into rows of dots by the page itself, loaded
// into the register's graphics memory by four methods and printed by four.

#include "shell/untPages.h"

#include <QImage>
#include <memory>

namespace Ui {
class TfmPrintImage;
}

class TfmPrintImage : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintImage(QWidget* parent = nullptr);
    ~TfmPrintImage() override;

    // The picture being worked on (tests set it as "Открыть файл" does).
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }

private:
    void btnOpenClick();
    void btnMonochrome1Click();
    void btnMonochrome2Click();
    void btnLoadImageClick();
    void btnLoadImageExClick();
    void btnWideLoadClick();
    void btnLoad512Click();
    void btnDrawClick();
    void btnDrawExClick();
    void btnDrawScaleClick();
    void btnPrint512Click();

    void OpenFile(const QString& fileName);
    int BufferType() const;
    void SetLines();
    void SetScale();
    void StartProgress(int maximum);

    std::unique_ptr<Ui::TfmPrintImage> ui;
    QImage FPicture;
};

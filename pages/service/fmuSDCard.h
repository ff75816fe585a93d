#pragma once
// The page "SD-карта": writes the boot loader or a firmware file to the
// register's SD card in blocks, with progress and a way to stop; formats the card.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmSDCard;
}

class TfmSDCard : public TPage {
    Q_OBJECT
public:
    explicit TfmSDCard(QWidget* parent = nullptr);
    ~TfmSDCard() override;
    // "Прервать" is on only while a transfer runs.
    void EnableButtons(bool value) override;

private:
    std::unique_ptr<Ui::TfmSDCard> ui;
    void WriteFile(int fileType);
    void LoadFile(int fileType, const QString& fileName);
    bool FStopFlag = false;
};

#pragma once
// The page "Сервер печати": the driver's connection to the print server that
// shares the ports among programs (connect, lock and unlock a port,
// administrative unlocks), and creating or freeing the driver object.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintServer;
}

class TfmPrintServer : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintServer(QWidget* parent = nullptr);
    ~TfmPrintServer() override;

    void Initialize() override;
    void UpdatePage() override;

private:
    std::unique_ptr<Ui::TfmPrintServer> ui;
};

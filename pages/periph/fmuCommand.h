#pragma once
// The page "Команда": any command to the register as hexadecimal bytes, the
// list of command codes the register does not support, and a ping of a
// network address from the register.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmCommand;
}

class TfmCommand : public TPage {
    Q_OBJECT
public:
    explicit TfmCommand(QWidget* parent = nullptr);
    ~TfmCommand() override;

private:
    void btnSendClick();
    void btnUnsupportedClick();
    void btnPingClick();

    std::unique_ptr<Ui::TfmCommand> ui;
};

#pragma once
// The page "Авторизация": writes, rewrites and resets the authorisation key;
// the key's field is never saved with the settings and is emptied once sent.

#include "driver/TLedgra.h"
#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmAuthKey;
}

class TfmAuthKey : public TPage {
    Q_OBJECT
public:
    explicit TfmAuthKey(QWidget* parent = nullptr);
    ~TfmAuthKey() override;

private:
    std::unique_ptr<Ui::TfmAuthKey> ui;

    void WriteKey(int (TLedgra::*method)());
};

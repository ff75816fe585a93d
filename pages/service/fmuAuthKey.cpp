#include "pages/service/fmuAuthKey.h"

#include "common/untBaseForm.h"
#include "driver/untDriver.h"
#include "pages/service/untService.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuAuthKey.h"

namespace {
// A control with this tag is left out of the saved state.
constexpr int kNotSaved = 1000;
} // namespace

TfmAuthKey::TfmAuthKey(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmAuthKey>()) {
    ui->setupUi(this);
    // The key is a secret: never written into the settings file.
    SetControlTag(ui->edtAuthKey, kNotSaved);
    ConnectButton(ui->btnWriteAuthKey, [this] { WriteKey(&TLedgra::WriteAuthKey); });
    ConnectButton(ui->btnRewriteAuthKey, [this] { WriteKey(&TLedgra::RewriteAuthKey); });
    ConnectButton(ui->btnResetAuthKey, [] { Driver().ResetAuthKey(); });
}

TfmAuthKey::~TfmAuthKey() = default;

void TfmAuthKey::WriteKey(int (TLedgra::*method)()) {
    // A key that is not 16 bytes of hex is refused before anything is sent.
    if (!Service::ParseAuthKey(ui->edtAuthKey->text()))
        throw EError(Tr("Ключ авторизации должен состоять из 16 байт в HEX"));
    TDriver& d = Driver();
    d.SetAuthKey(ui->edtAuthKey->text());
    const int code = (d.*method)();
    // The driver keeps no copy of the key once it is sent.
    d.SetAuthKey(QString());
    if (code == 0)
        ui->edtAuthKey->clear();
}

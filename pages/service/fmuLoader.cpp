/*
 * Builds the loader page: the button reads the loader version and shows it, and Check raises on
 * failure so the field keeps its old text.
 */
#include "pages/service/fmuLoader.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuLoader.h"

TfmLoader::TfmLoader(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmLoader>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnReadLoaderVersion, [this] {
        TDriver& d = Driver();
        Check(d.ReadLoaderVersion());
        ui->edtLoaderVersion->setText(d.LoaderVersion());
    });
}

TfmLoader::~TfmLoader() = default;

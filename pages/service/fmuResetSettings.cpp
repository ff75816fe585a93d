/*
 * Wires each of the page's three reset buttons to one parameterless driver method, picked by
 * member pointer from a local table.
 */
#include "pages/service/fmuResetSettings.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuResetSettings.h"

TfmResetSettings::TfmResetSettings(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmResetSettings>()) {
    ui->setupUi(this);
    // One driver call each; the result is left to the main window.
    const std::pair<QPushButton*, int (TLedgra::*)()> buttons[] = {
        {ui->btnResetSummary, &TLedgra::ResetSummary},
        {ui->btnResetSettings, &TLedgra::ResetSettings},
        {ui->btnInitEEPROM, &TLedgra::InitEEPROM},
    };
    // Each lambda copies its member pointer, because the table is local and is gone once the
    // constructor returns.
    for (const auto& [button, method] : buttons)
        ConnectButton(button, [method] { (Driver().*method)(); });
}

TfmResetSettings::~TfmResetSettings() = default;

#pragma once
// The register behind the driver registered for the general tax system, so
// an end-to-end test can sell at once (the fiscalization pages have their own
// test). Header-only: the tests that use it link the driver themselves.

#include "driver/untDriver.h"

// 0, or the result of the first step that failed.
[[nodiscard]] inline int RegisterTheRegister() {
    TDriver& d = Driver();
    d.SetPassword(30);
    d.SetSerialNumber(QStringLiteral("12345"));
    if (const int r = d.SetSerialNumber())
        return r;
    d.SetINN(QStringLiteral("1234567894"));
    d.SetKKTRegistrationNumber(QStringLiteral("0000000001056534"));
    d.SetTaxType(1);
    d.SetWorkMode(0);
    return d.FNBuildRegistrationReport();
}

#pragma once
// A registered virtual register with an open shift behind a component, called
// by method names with "Name=Value" properties: what the tests of tags and
// correction receipts share.

#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/CallByName.h"
#include "tests/support/TestDataDir.h"

#include <QtTest>

struct TReceiptBench {
    TestDataDir dir;
    std::shared_ptr<TLedgraComponent> comp = std::make_shared<TLedgraComponent>();
    TLedgra drv{comp};

    // Registered with the tax systems 1 and 2.
    TReceiptBench() {
        drv.SetPassword(30);
        if (Call("SetSerialNumber", {"SerialNumber=12345"}) != 0 ||
            Call("FNBuildRegistrationReport",
                 {"INN=1234567894", "KKTRegistrationNumber=0000000001056534", "TaxType=3",
                  "WorkMode=0"}) != 0 ||
            Call("OpenSession") != 0)
            qFatal("a registered register with an open shift");
    }
    // Sets "Name=Value" properties (a value may hold "=") and calls a method.
    int Call(const QString& method, const QStringList& sets = {}) {
        return CallByName(*comp, method, sets);
    }
    // "Method" or "Method:Name=Value;Name=Value"; the last step's code.
    int Steps(const QStringList& steps) {
        int code = 0;
        for (const QString& step : steps)
            code =
                Call(step.section(QLatin1Char(':'), 0, 0),
                     step.section(QLatin1Char(':'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts));
        return code;
    }
    QString Get(const char* name) {
        const auto* p = Ledgra::PropertyByName(QLatin1String(name));
        return Ledgra::FormatValue(*p, comp->Get(p->id));
    }
    // The number of the last fiscal document.
    int LastDocument() {
        drv.FNGetStatus();
        return drv.DocumentNumber();
    }
    // A document of the archive as text, tag numbers shown.
    QStringList Document(int number) {
        if (Call("FNGetDocumentAsString", {"RequestDocumentType=0", "ShowTagNumber=1",
                                           "DocumentNumber=" + QString::number(number)}) != 0)
            return {QStringLiteral("<no document %1>").arg(number)};
        return drv.StringForPrinting().split(QLatin1Char('\n'));
    }
    // Closes the open receipt in cash and gives its document's lines that
    // carry a tag sent for it (those whose tag number is in `tags`).
    QStringList CloseAndTagLines(const QList<int>& tags) {
        if (Call("FNCloseCheckEx", {"Summ1=1000", "TaxType=1"}) != 0)
            return {QStringLiteral("<close refused: %1>").arg(drv.ResultCode())};
        QStringList out;
        for (const QString& line : Document(drv.DocumentNumber()))
            for (int tag : tags)
                if (line.contains(QStringLiteral("(%1)").arg(tag)))
                    out << line.trimmed();
        return out;
    }
};

// A sale item of 100.
inline const char kItem[] = "FNOperation:CheckType=1;Price=100;Quantity=1;Tax1=1;Department=1;"
                            "PaymentTypeSign=4;PaymentItemSign=1;StringForPrinting=Товар";

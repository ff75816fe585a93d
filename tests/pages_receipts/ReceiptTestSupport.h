#pragma once
// What the receipt page tests share: the tag traffic of a log as the
// register receives it.

#include "tests/support/FakeLedgra.h"

#include <QStringList>

// Each tag call of the log with the tag properties set at that moment:
// "FNBeginSTLVTag 1223", "FNAddTag 1075 7 111", "FNSendTag 1057 0 36".
// Other calls appear by name.
inline QStringList TagCalls(const FakeLedgra& fake) {
    QString number, type, valueInt, valueStr;
    QStringList calls;
    for (const QString& entry : fake.Log()) {
        if (entry.startsWith(QLatin1String("Set TagNumber=")))
            number = entry.mid(14);
        else if (entry.startsWith(QLatin1String("Set TagType=")))
            type = entry.mid(12);
        else if (entry.startsWith(QLatin1String("Set TagValueInt=")))
            valueInt = entry.mid(16);
        else if (entry.startsWith(QLatin1String("Set TagValueStr=")))
            valueStr = entry.mid(16);
        else if (entry.startsWith(QLatin1String("Call "))) {
            const QString method = entry.mid(5);
            if (method == QLatin1String("FNBeginSTLVTag") ||
                method.startsWith(QLatin1String("FNSendSTLVTag")))
                calls << method + QLatin1Char(' ') + number;
            else if (method == QLatin1String("FNAddTag") ||
                     method.startsWith(QLatin1String("FNSendTag")))
                calls << QStringList{method, number, type,
                                     type == QLatin1String("0") ? valueInt : valueStr}
                             .join(QLatin1Char(' '));
            else
                calls << method;
        }
    }
    return calls;
}

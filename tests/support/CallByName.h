#pragma once
// Calls a component method by its name after setting properties given as
// "Name=Value" (a value may hold "="): how the register's tests write their
// steps as tables. A name or value that does not parse stops the test run,
// since it is a fault of the test, not of the register.

#include "driver/LedgraTypes.h"
#include "ledgra/LedgraComponent.h"

#include <QStringList>
#include <QtGlobal>

inline int CallByName(TLedgraComponent& comp, const QString& method, const QStringList& sets = {}) {
    for (const QString& item : sets) {
        const auto* p = Ledgra::PropertyByName(item.section(QLatin1Char('='), 0, 0));
        const auto v = p ? Ledgra::ParseValue(*p, item.section(QLatin1Char('='), 1))
                         : std::optional<QVariant>();
        if (!v)
            qFatal("bad property %s", qPrintable(item));
        comp.Set(p->id, *v);
    }
    const auto* m = Ledgra::MethodByName(method);
    if (!m)
        qFatal("no method %s", qPrintable(method));
    return comp.Invoke(m->id);
}

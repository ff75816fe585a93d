/*
 * Fills port combos with COM1 to COM256 and maps port numbers (from 1) to item indexes, giving -1
 * for any the combo lacks. For example, port 3 is item 2 and port 0 is -1.
 */
#include "pages/devices/untPortCombo.h"

#include <QComboBox>

void FillPortCombo(QComboBox* combo) {
    QStringList items;
    items.reserve(256);
    for (int i = 1; i <= 256; ++i)
        items << QStringLiteral("COM%1").arg(i);
    combo->clear();
    combo->addItems(items);
}

int PortIndex(const QComboBox* combo, int comNumber) {
    return ComboIndex(combo, comNumber - 1);
}

int ComboIndex(const QComboBox* combo, int index) {
    return index >= 0 && index < combo->count() ? index : -1;
}

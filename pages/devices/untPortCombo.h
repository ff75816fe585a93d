#pragma once
// The port combo of the logical device and print server pages.

class QComboBox;

// The texts "COM1" to "COM256", replacing any items.
void FillPortCombo(QComboBox* combo);
// The item of a port number (index + 1), -1 (none) for a number the combo
// does not hold.
int PortIndex(const QComboBox* combo, int comNumber);
// The index itself when the combo has such an item, else -1.
int ComboIndex(const QComboBox* combo, int index);

#pragma once
// Choosing a computer for the logical device and print server pages: the
// operator picks this computer's names or types any other.

#include <QString>

class QLineEdit;
class QWidget;

// Asks for a computer name; on OK the name goes into edit, on cancel the
// edit keeps its text.
void ChooseComputer(QWidget* parent, QLineEdit* edit);

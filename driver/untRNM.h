#pragma once
// The numbers of a register's registration: the registration number (its
// ordinal number followed by the check part the tax service prescribes, a CRC
// over the three widened values) and the taxpayer number's check digits. The
// programs and the virtual register compute them here.

#include <QString>

// How a value longer than its width is treated. The RNM page cuts it to its
// first characters; the registration wizard keeps it whole.
enum class TRNMLongValues { Cut, Keep };

// Number widened to 10, ИНН to 12 and serial to 20 characters (leading "0"),
// CRC-16/CCITT-FALSE over the 42 characters (one byte each, the character
// code's low byte), written in decimal and widened to 6: the widened number
// followed by those six digits.
QString GenerateRNM(const QString& number, const QString& inn, const QString& serial,
                    TRNMLongValues longValues);

// Which lengths of an ИНН are taken and which of its check digits are tested.
// A check digit is the weighted sum of the digits before it, modulo 11 and
// then 10, with the weights 3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8 ending at the
// digit before it.
enum class TINNRule {
    // 10, 11 or 12 digits; the last digit only is tested (the registration
    // wizard's rule).
    LastDigit,
    // 10 digits with the 10th tested, or 12 digits with both the 11th and the
    // 12th tested (the virtual register's rule).
    AllCheckDigits,
};

enum class TINNCheck {
    Valid,
    Invalid,  // wrong length or check digit
    NotNumber // a character that is not a digit
};

// A length the rule does not take is Invalid before any character is looked
// at.
TINNCheck CheckINN(const QString& inn, TINNRule rule);

/*
 * Checks typed registration data: ИНН check digits chosen by length, the registration number
 * recomputed, and the e-mail shape.
 */
#include "wizard/registration/untRegChecks.h"

TINNCheck CheckINN(const QString& inn) {
    return CheckINN(inn, inn.size() == 12 ? TINNRule::AllCheckDigits : TINNRule::LastDigit);
}

bool IsValidRNM(const QString& rnm, const QString& inn, const QString& serial) {
    return GenerateRNM(rnm.left(10), inn, serial, TRNMLongValues::Keep) == rnm;
}

// For example, "a@b" passes, while "@b" and "a@" fail; only the first "@" is looked at.
bool IsValidEmail(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at < email.size() - 1;
}

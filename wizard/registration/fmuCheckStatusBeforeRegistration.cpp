/*
 * After the checks, registration goes on at TfmEnterSerial and re-registration at
 * TfmSelectClientType.
 */
#include "wizard/registration/fmuCheckStatusBeforeRegistration.h"

void TFmCheckStatusBeforeRegistration::Next() {
    EndCheck("TfmEnterSerial");
}

void TFmCheckStatusBeforeReRegistration::Next() {
    EndCheck("TfmSelectClientType");
}

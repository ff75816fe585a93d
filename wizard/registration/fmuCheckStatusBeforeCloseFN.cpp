/*
 * Leads from this check to the cashier step, TfmBeforeCloseFN.
 */
#include "wizard/registration/fmuCheckStatusBeforeCloseFN.h"

void TFmCheckStatusBeforeCloseFN::Next() {
    EndCheck("TfmBeforeCloseFN");
}

#pragma once
// The state of the marking-code key update that a register reports after a
// shift opening (UpdateKeysResultCode, UpdateKeysStatus), as the FN status
// page and the reports page write it; it may span two lines.

#include <QString>

QString KeyUpdateText(int resultCode, int status);

/*
 * Maps each wizard page class name to a factory that creates that page. WizardSteps copies the
 * rows that have a factory, in table order, into TStepDef entries, so the order of kSteps is the
 * order callers receive.
 */
#include "wizard/WizardSteps.h"

#include "wizard/registration/fmuBeforeCloseFN.h"
#include "wizard/registration/fmuCalculationStateReport.h"
#include "wizard/registration/fmuCheckStatusBeforeCloseFN.h"
#include "wizard/registration/fmuCheckStatusBeforeRegistration.h"
#include "wizard/registration/fmuCloseFN.h"
#include "wizard/registration/fmuFFD.h"
#include "wizard/registration/fmuFinalMessage.h"
#include "wizard/registration/fmuFiscalizationBefore.h"
#include "wizard/registration/fmuFiscalizationInfo.h"
#include "wizard/registration/fmuINN.h"
#include "wizard/registration/fmuKKTParamsX5.h"
#include "wizard/registration/fmuOFDParams.h"
#include "wizard/registration/fmuOpenRegParamsX5.h"
#include "wizard/registration/fmuRegParamsX5.h"
#include "wizard/registration/fmuSelectClientType.h"
#include "wizard/registration/fmuSelectWorkType.h"
#include "wizard/registration/fmuUserParams.h"
#include "wizard/registration/fmuWorkMode.h"
#include "wizard/search/fmuCheckLAN.h"
#include "wizard/search/fmuConnectDevice.h"
#include "wizard/search/fmuEnterSerial.h"
#include "wizard/search/fmuEthernetParams.h"
#include "wizard/search/fmuOFDExchangeState.h"
#include "wizard/search/fmuRNDISParams.h"
#include "wizard/search/fmuSearchDevice.h"
#include "wizard/search/fmuSelectNetType.h"
#include "wizard/search/fmuSelectPortType.h"
#include "wizard/search/fmuTCPParams.h"
#include "wizard/search/fmuWiFiParams.h"

// One row per step class; a class without a factory is left out, and the job
// list offers no job whose first step is missing.
namespace {
// Returns a freshly allocated page through its base pointer; each call makes a new object.
template <class T> TParamPage* Make() {
    return new T;
}

// A name and a factory that may be null; a null factory keeps the row out of the result.
struct TStepRow {
    const char* className;
    TParamPage* (*create)();
};

// Each name is spelled exactly as written, including the "TFm" capitals of some rows, since it is
// the string a TStepDef carries.
const TStepRow kSteps[] = {
    {"TfmConnectDevice", Make<TfmConnectDevice>},
    {"TfmSearchDevice", Make<TfmSearchDevice>},
    {"TfmSelectWorkType", Make<TfmSelectWorkType>},
    {"TfmSelectClientType", Make<TfmSelectClientType>},
    {"TfmEnterSerial", Make<TfmEnterSerial>},
    {"TfmOFDParams", Make<TfmOFDParams>},
    {"TfmUserParams", Make<TfmUserParams>},
    {"TfmWorkMode", Make<TfmWorkMode>},
    {"TfmINN", Make<TfmINN>},
    {"TfmFiscalizationBefore", Make<TfmFiscalizationBefore>},
    {"TfmFiscalizationInfo", Make<TfmFiscalizationInfo>},
    {"TfmSelectNetType", Make<TfmSelectNetType>},
    {"TfmEthernetParams", Make<TfmEthernetParams>},
    {"TfmRNDISParams", Make<TfmRNDISParams>},
    {"TfmWiFiParams", Make<TfmWiFiParams>},
    {"TfmCheckRNDIS", Make<TfmCheckRNDIS>},
    {"TfmOFDExchangeState", Make<TfmOFDExchangeState>},
    {"TfmFinalMessage", Make<TfmFinalMessage>},
    {"TfmSelectPortType", Make<TfmSelectPortType>},
    {"TfmTCPParams", Make<TfmTCPParams>},
    {"TfmCheckEthernet", Make<TfmCheckEthernet>},
    {"TfmBeforeCloseFN", Make<TfmBeforeCloseFN>},
    {"TfmFFD", Make<TfmFFD>},
    {"TfmCloseFN", Make<TfmCloseFN>},
    {"TfmKKTParamsX5", Make<TfmKKTParamsX5>},
    {"TfmOpenRegParamsX5", Make<TfmOpenRegParamsX5>},
    {"TFmCheckStatusBeforeCloseFN", Make<TFmCheckStatusBeforeCloseFN>},
    {"TfmRegParamsX5", Make<TfmRegParamsX5>},
    {"TfmCalculationStateReport", Make<TfmCalculationStateReport>},
    {"TFmCheckStatusBeforeRegistration", Make<TFmCheckStatusBeforeRegistration>},
    {"TFmCheckStatusBeforeReRegistration", Make<TFmCheckStatusBeforeReRegistration>},
};
} // namespace

// Builds a new vector on every call; every shown row has a factory, so all 31 are returned.
std::vector<TStepDef> WizardSteps() {
    std::vector<TStepDef> steps;
    for (const TStepRow& row : kSteps)
        if (row.create)
            steps.push_back({row.className, row.create});
    return steps;
}

/*
 * Builds, on first use, a fixed catalogue of five register profiles and looks them up by name.
 * Each variant starts as a copy of the "default" profile and overrides only the fields that set it
 * apart, so a field added to the default reaches every variant unless a variant overrides it. Find
 * returns a pointer into the static vector, which stays valid for the life of the program. Names
 * lists the profiles in catalogue order. Current reads the chosen name from the store and falls
 * back to the first entry when that name matches none.
 */
#include "vregister/VRModelProfile.h"

#include "driver/DeviceFacts.h"
#include "vregister/VRState.h"

#include <vector>

namespace {
const std::vector<VRProfileInfo>& Profiles() {
    // A function-local static initialised by an immediately called lambda: the vector is built
    // once, on the first call, and C++ makes that initialisation thread-safe.
    static const std::vector<VRProfileInfo> p = [] {
        VRProfileInfo d;
        d.name = QStringLiteral("default");
        d.modelId = 67;
        d.description = QStringLiteral("ВИРТУАЛЬНАЯ ККТ-Ф");
        d.majorType = 0;
        d.minorType = 0;
        d.protocolMajor = 1;
        d.protocolMinor = 13;
        d.capFN = true;
        d.capCashCore = false;
        d.capSKNO = false;
        d.capLastPrintResult = true;
        d.fsTable = Ledgra::DeviceTable::Fn;
        d.ofdTable = Ledgra::DeviceTable::Ofd;
        d.table24 = Ledgra::DeviceTable::Embedded;
        d.firstDrawLine = 1;
        d.lastDrawLine = 1200;
        d.maxCmdLength = 256;
        d.maxLineWidth = 576;
        d.printChars = 48;
        d.softVersion = QStringLiteral("D.1");
        d.softBuild = 32513;
        d.softDate = QDate(2023, 5, 16);

        VRProfileInfo m254 = d;
        m254.name = QStringLiteral("model254");
        m254.modelId = Ledgra::kKeyStatusModelId;
        // The description is the default's description, a space, then this profile's model id as a
        // number.
        m254.description = QStringLiteral("%1 %2").arg(d.description).arg(m254.modelId);

        // Same model as the default; only the three table numbers move, so lookups through
        // fsTable, ofdTable and table24 take the other path.
        VRProfileInfo alt = d;
        alt.name = QStringLiteral("alt-tables");
        alt.fsTable = 14;
        alt.ofdTable = 15;
        alt.table24 = 25;

        VRProfileInfo nofn = d;
        nofn.name = QStringLiteral("no-fn");
        nofn.modelId = 16;
        nofn.description = QStringLiteral("ВИРТУАЛЬНАЯ ККТ ФП");
        nofn.capFN = false;
        nofn.softVersion = QStringLiteral("A.4");
        nofn.softDate = QDate(2016, 3, 1);
        nofn.lastDrawLine = 600; // an older printer: narrower tape, less graphics memory
        nofn.maxLineWidth = 384;
        nofn.printChars = 32;

        VRProfileInfo core = d;
        core.name = QStringLiteral("cashcore");
        core.capCashCore = true;
        core.capSKNO = true;
        // The order matters: Current falls back to front(), which must stay the default profile.
        return std::vector<VRProfileInfo>{d, m254, alt, nofn, core};
    }();
    return p;
}
} // namespace

namespace VRProfile {

// Linear search in catalogue order; an unknown or empty name gives nullptr.
const VRProfileInfo* Find(const QString& name) {
    for (const auto& p : Profiles())
        if (p.name == name)
            return &p;
    return nullptr;
}

QStringList Names() {
    QStringList r;
    for (const auto& p : Profiles())
        r << p.name;
    return r;
}

const VRProfileInfo& Current(VRStore& store) {
    // With no stored name the lookup uses "default"; a stored name that is not in the catalogue
    // also ends at the default through the fallback below.
    const VRProfileInfo* p = Find(store.GetStr(VRState::Key::kProfile, QStringLiteral("default")));
    return p ? *p : Profiles().front();
}

} // namespace VRProfile

#pragma once
// Model profiles of the virtual register: which model it plays. The profile is
// kept in the register's state and chosen from the console and tests, so each
// path of the programs (the model whose status reports the key update, a
// register without a fiscal storage, the alternative table layout...) can be
// reached. The comments give each member's model parameter
// (Ledgra::ModelParam).

#include <QDate>
#include <QString>
#include <QStringList>

class VRStore;

struct VRProfileInfo {
    QString name;
    int modelId;         // ModelId, UModel
    QString description; // UDescription
    int majorType, minorType;
    int protocolMajor, protocolMinor;
    bool capFN;              // CapFN: a fiscal storage (else the older fiscal memory)
    bool capCashCore;        // CapCashCore
    bool capSKNO;            // CapSKNO
    bool capLastPrintResult; // CapLastPrintResult
    int fsTable;             // FnTable: where DeviceTable::Fn lives
    int ofdTable;            // OfdTable: where DeviceTable::Ofd lives
    int table24;             // EmbeddedTable: where DeviceTable::Embedded lives
    int firstDrawLine;       // FirstDrawLine: the first graphics line that may be loaded
    int lastDrawLine;        // LastDrawLine
    int maxCmdLength;        // MaxCmdLength: bytes
    int maxLineWidth;        // MaxLineWidth: dots of a graphics line
    int printChars;          // PrintCharsFont1: characters of a line in font 1
    QString softVersion;     // ECRSoftVersion
    int softBuild;           // ECRBuild
    QDate softDate;          // ECRSoftDate
};

namespace VRProfile {
const VRProfileInfo* Find(const QString& name);
QStringList Names();
// The register's profile ("default" until another is chosen).
const VRProfileInfo& Current(VRStore& store);
} // namespace VRProfile

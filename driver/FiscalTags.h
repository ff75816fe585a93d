#pragma once
// The fiscal tags of the fiscal data formats 1.05 to 1.2 that the register
// knows: number, how the value is typed (TagType), its greatest length in
// bytes and its name. The register checks every tag it is sent against this
// table and answers FNGetTagDescription from it; the pages name the tags
// they send from here.

#include "driver/DeviceFacts.h"

#include <span>

namespace Ledgra {

struct TFiscalTagInfo {
    int number;
    int type;      // a TagType code (FVLN as FVLN2, the code the tag page lists)
    int maxLength; // bytes of the value (a structure: of all its members)
    const char* name;
    // The slip's short title, or nullptr: the tag prints by its number.
    const char* printName = nullptr;
};

// Every tag of the table, by number.
std::span<const TFiscalTagInfo> FiscalTags();
// The tag of that number, or nullptr.
const TFiscalTagInfo* FindFiscalTag(int number);
// A structure and a member it may hold; a structure with no row here holds
// any tag that is no structure.
bool FiscalTagMayHold(int structure, int member);

// The tags the receipt attribute pages and the correction receipts send.
namespace FiscalTag {
enum : int {
    CustomerEmail = 1008,
    SenderEmail = 1117,
    UserAttribute = 1084,
    UserAttributeName = 1085,
    UserAttributeValue = 1086,
    CorrectionType = 1173,
    CorrectionBasis = 1174,
    CorrectionDate = 1178,
    CorrectionOrder = 1179,
    CustomerData = 1256,
    Customer = 1227,
    CustomerINN = 1228,
    CustomerBirthDate = 1243,
    CustomerCitizenship = 1244,
    IdentityKind = 1245,
    IdentityData = 1246,
    CustomerAddress = 1254,
    OperationalAttribute = 1270,
    OperationId = 1271,
    OperationData = 1272,
    OperationTime = 1273,
    ItemIndustryAttribute = 1260,
    ReceiptIndustryAttribute = 1261,
    FoivId = 1262,
    FoundingDocumentDate = 1263,
    FoundingDocumentNumber = 1264,
    IndustryValue = 1265,
    CashlessPayment = 1235,
    CashlessSum = 1082,
    CashlessMethod = 1236,
    CashlessIds = 1237,
    CashlessInfo = 1238,
    MarkingCode = 2000,
};
} // namespace FiscalTag

} // namespace Ledgra

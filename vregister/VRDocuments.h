#pragma once
// The fiscal storage's documents as the fiscal data format gives them: a
// document as TLV records, read one record at a time; printed again; the
// operator's ticket for it; and the archive read document by document and
// saved as a file for the marking operator.

#include <QByteArray>
#include <QString>
#include <vector>

class VRStore;

namespace VRDocuments {

// The records of the archive's document `number` in order (each one TLV:
// tag and length two bytes each, least significant first, then the value);
// empty when the storage has no such document. A receipt gives its own tags,
// then one structure 1059 per item, the payments, the taxes and every tag
// sent for it.
std::vector<QByteArray> DocumentRecords(VRStore& s, int number);

// The archive export's file forms (FNArchiveType).
enum ArchiveType { ArchiveBinary = 0, ArchiveText = 1 };

} // namespace VRDocuments

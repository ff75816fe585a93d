// The register's stored documents are JSON in its database, which a damaged
// or hand-edited file can hold anything in: the receipt reader takes any
// object, its sums and texts work on what it read, what it writes reads back
// the same, and a stored document's values convert to their properties.
#include "driver/LedgraTypes.h"
#include "fuzz/FuzzSupport.h"
#include "vregister/VRReceipt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

using namespace VRReceipt;

namespace {
void Touch(const std::vector<Tag>& tags) {
    for (const Tag& t : tags) {
        (void)t.Text();
        Touch(t.members);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(Fuzz::AsBytes(data, size));
    // The receipt's own fields, and entries as its rows hold them.
    Receipt r = HeaderFromJson(doc.object());
    for (const QJsonValue& x : doc.object().value(QLatin1String("entries")).toArray())
        r.entries.push_back(EntryFromJson(x.toObject()));
    // The reader never gives an amount past the register's money type.
    for (const Entry& e : r.entries)
        if (TooLarge(e.price) || TooLarge(e.sum) || (e.tax && TooLarge(*e.tax)))
            std::abort();
    (void)r.Total();
    (void)r.ItemCount();
    for (const Entry& e : r.entries) {
        (void)e.Signed();
        (void)e.TaxSum();
        Touch(e.tags);
        const QString text = EntryText(e);
        if (EntryText(EntryFromJson(QJsonDocument::fromJson(text.toUtf8()).object())) != text)
            std::abort();
    }
    Touch(r.tags);
    const QString rev = QStringLiteral("1f");
    const QString text = HeaderText(r, rev);
    const Receipt again = HeaderFromJson(QJsonDocument::fromJson(text.toUtf8()).object());
    if (HeaderText(again, rev) != text)
        std::abort();

    // A document's values as the register answers them.
    const QVariantMap props = doc.toVariant().toMap();
    for (auto it = props.begin(); it != props.end(); ++it)
        if (const PropertyInfo* p = Ledgra::PropertyByName(it.key()))
            (void)Ledgra::Coerce(p->type, it.value());
    return 0;
}

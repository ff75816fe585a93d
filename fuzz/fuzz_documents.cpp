// The register's stored documents are JSON in its database, which a damaged
// or hand-edited file can hold anything in: the receipt reader takes any
// object, its sums and texts work on what it read, what it writes reads back
// the same, and a stored document's values convert to their properties.
#include "driver/LedgraTypes.h"
#include "fuzz/FuzzSupport.h"
#include "vregister/VRReceipt.h"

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
    const Receipt r = Receipt::FromJson(doc.object());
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
    }
    Touch(r.tags);
    const QString text = r.ToJson();
    const Receipt again = Receipt::FromJson(QJsonDocument::fromJson(text.toUtf8()).object());
    if (again.ToJson() != text)
        std::abort();

    // A document's values as the register answers them.
    const QVariantMap props = doc.toVariant().toMap();
    for (auto it = props.begin(); it != props.end(); ++it)
        if (const PropertyInfo* p = Ledgra::PropertyByName(it.key()))
            (void)Ledgra::Coerce(p->type, it.value());
    return 0;
}

// ledgra.ini may be edited by hand: loading any file gives every setting a
// value its property takes.
#include "driver/ILedgra.h"
#include "fuzz/FuzzSupport.h"
#include "ledgra/LedgraSettings.h"

#include <map>

namespace {
// The properties of an object, refusing a value as the component does.
class TBag : public ILedgra {
public:
    QVariant Get(PropertyId id) override { return FValues[id]; }
    void Set(PropertyId id, const QVariant& value) override {
        const auto v = Ledgra::Coerce(Ledgra::Info(id).type, value);
        if (!v)
            throw ELedgraDispatch(Ledgra::Info(id).name);
        FValues[id] = *v;
    }
    int Invoke(MethodId) override { return 0; }

private:
    std::map<PropertyId, QVariant> FValues;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::DataDir();
    Fuzz::WriteFile(LedgraSettings::File(), Fuzz::AsBytes(data, size));
    TBag bag;
    LedgraSettings::Load(bag); // an exception here ends the run as a crash
    return 0;
}

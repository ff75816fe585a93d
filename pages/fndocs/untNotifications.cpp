/*
 * Keeps an ordered list of notifications, each owned through a unique pointer and pointing back to
 * its list. Moving a list rebinds every item's back-pointer, and SetOwner moves one item to the
 * end of another list. Each item can compute its CRC and compare it with the one stored in its own
 * data.
 */
#include "pages/fndocs/untNotifications.h"

#include "platform/Crc.h"

#include <algorithm>

// Requires the item to be in its current owner's list; it is taken out of that list and appended
// to the new owner's list.
void TNotification::SetOwner(TNotifications& owner) {
    TNotifications* old = FOwner;
    if (old == &owner)
        return;
    auto it = std::find_if(old->FItems.begin(), old->FItems.end(),
                           [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<TNotification> self = std::move(*it);
    old->FItems.erase(it);
    FOwner = &owner;
    owner.FItems.push_back(std::move(self));
}

// Covers bytes 0 and 1 and everything from byte 4 on, skipping bytes 2 and 3 where the stored CRC
// sits; data shorter than 4 bytes is taken whole.
quint16 TNotification::GetCRC() const {
    if (FData.size() < 4)
        return CRCCITT16(FData);
    return CRCCITT16(QByteArrayView(FData).sliced(4), CRCCITT16(QByteArrayView(FData).first(2)));
}

// Little-endian bytes 2 and 3: 34 12 gives 1234h. Data shorter than 4 bytes gives 0.
quint16 TNotification::StoredCRC() const {
    if (FData.size() < 4)
        return 0;
    return quint16(quint8(FData[2]) | quint8(FData[3]) << 8);
}

TNotification& TNotifications::Add(int number, QByteArray data) {
    FItems.push_back(std::make_unique<TNotification>(number, std::move(data)));
    FItems.back()->FOwner = this;
    return *FItems.back();
}

// The moved items must point to the new list, or SetOwner would search the old, now empty, one.
TNotifications::TNotifications(TNotifications&& other) noexcept : FItems(std::move(other.FItems)) {
    other.FItems.clear();
    for (auto& item : FItems)
        item->FOwner = this;
}

TNotifications& TNotifications::operator=(TNotifications&& other) noexcept {
    if (this != &other) {
        FItems = std::move(other.FItems);
        other.FItems.clear();
        for (auto& item : FItems)
            item->FOwner = this;
    }
    return *this;
}

void TNotifications::Clear() {
    FItems.clear();
}

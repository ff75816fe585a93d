#pragma once
// The fiscal storage's sale notifications of marked goods as the archive
// page collects them: a number and the bytes read from the storage, in an
// owning list.

#include <QByteArray>
#include <memory>
#include <vector>

class TNotifications;

class TNotification {
public:
    TNotification(int number, QByteArray data) : FNumber(number), FData(std::move(data)) {}

    int Number() const { return FNumber; }
    const QByteArray& Data() const { return FData; }
    TNotifications* Owner() const { return FOwner; }
    // Moves the notification from its list to the end of `owner`, which then
    // owns it. Every notification belongs to a list (TNotifications::Add).
    void SetOwner(TNotifications& owner);

    // CRC-16/CCITT over the bytes without the third and fourth, which hold
    // the stored checksum, least significant byte first.
    quint16 GetCRC() const;
    // The checksum the notification carries; 0 when it is too short to.
    quint16 StoredCRC() const;

private:
    friend class TNotifications;
    int FNumber = 0;
    QByteArray FData;
    TNotifications* FOwner = nullptr;
};

class TNotifications {
public:
    TNotifications() = default;
    TNotifications(const TNotifications&) = delete;
    TNotifications& operator=(const TNotifications&) = delete;
    // The items go along and name their new owner.
    TNotifications(TNotifications&& other) noexcept;
    TNotifications& operator=(TNotifications&& other) noexcept;
    ~TNotifications() { Clear(); }

    int Count() const { return int(FItems.size()); }
    TNotification& Items(int index) const { return *FItems.at(size_t(index)); }
    TNotification& Add(int number, QByteArray data);
    void Clear();

private:
    friend class TNotification;
    std::vector<std::unique_ptr<TNotification>> FItems;
};

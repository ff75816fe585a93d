#pragma once
// Logical devices: named connection profiles kept in the component's
// settings file (ledgra.ini, group LogicalDevices), numbered from 1. The list
// is shared by every program on this computer: an edit of the list is written
// at once; which profile an object uses is the object's own until SaveParams.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace LedgraLogicalDevices {

struct TDevice {
    int number = 0;
    QString name;
    int comNumber = 1;
    int baudRate = 0; // the component's baud rate code
    int timeout = 1000;
    QString computerName;
};

// The list as the settings file holds it now, in the order of adding. An
// entry whose values do not fit (a file edited by hand) is left out.
std::vector<TDevice> Load();
// Edits the list under a lock across processes: load, change, write. The
// change answers false to leave the file untouched. False with the reason in
// error when the file cannot be written.
bool Edit(const std::function<bool(std::vector<TDevice>&)>& change, QString* error);

// True when the values of a profile fit a connection.
bool Valid(const TDevice& d);

// The profile an object starts with (0: none), as SaveParams wrote it.
int SavedActive();
bool SaveActive(int number, QString* error);

std::optional<TDevice> Find(const std::vector<TDevice>& list, int number);

} // namespace LedgraLogicalDevices

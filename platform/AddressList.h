#pragma once
// The addresses of a host and port as getaddrinfo gives them, freed with the
// object: the TCP link connects to them, the daemon's servers listen and
// announce on them.

#include <QString>

struct addrinfo;

namespace Platform {

class AddressList {
public:
    // Every address family; `flags` are getaddrinfo's (AI_PASSIVE, ...). An
    // empty host with AI_PASSIVE means every address of this computer.
    AddressList(const QString& host, int port, int socktype, int flags = 0);
    ~AddressList();
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;

    // The first address; nullptr when the name did not resolve.
    const addrinfo* First() const { return FList; }
    // Why the name did not resolve; empty when it did.
    QString Error() const { return FError; }

private:
    addrinfo* FList = nullptr;
    QString FError;
};

} // namespace Platform

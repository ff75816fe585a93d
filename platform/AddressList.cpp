/*
 * Resolves a host and port into a getaddrinfo list that the object owns and frees, keeping the
 * system's text of a failure.
 */
#include "platform/AddressList.h"

#include <netdb.h>
#include <sys/socket.h>

namespace Platform {

AddressList::AddressList(const QString& host, int port, int socktype, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socktype;
    hints.ai_flags = flags;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    // An empty name is no address, except for a server: every address.
    const bool any = name.isEmpty() && (flags & AI_PASSIVE);
    const int gai =
        ::getaddrinfo(any ? nullptr : name.constData(), service.constData(), &hints, &FList);
    // On failure the list is set to null, so First() reports it and the destructor frees nothing.
    if (gai != 0) {
        FList = nullptr;
        FError = QString::fromLocal8Bit(gai_strerror(gai));
    }
}

AddressList::~AddressList() {
    if (FList)
        ::freeaddrinfo(FList);
}

} // namespace Platform

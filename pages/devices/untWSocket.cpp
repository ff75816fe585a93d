/*
 * Implements the monitor's listening sockets on Qt. The TCP server accepts clients and hands each
 * client's data to OnData; the UDP socket hands on datagrams in batches. Both check the port text
 * before opening and open only from the closed state; on failure they store a code and throw an
 * EError with its text. Qt socket errors become codes through kQtErrors and texts through
 * kErrorTexts, with a fallback for anything neither table holds. Every path that drops a TCP
 * client goes through Disconnect, so the handlers check FClients first.
 */
#include "pages/devices/untWSocket.h"

#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <iterator>

namespace {
struct TErrorText {
    int code;
    const char* text;
};
// The texts the operator sees, by code.
constexpr TErrorText kErrorTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on nonsocket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references:can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name is too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory is not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network subsystem is unusable"},
    {10092, "Winsock DLL cannot support this application"},
    {10093, "Winsock not initialized"},
    {11001, "Host not found"},
    {11002, "Non authoritative - host not found"},
    {11003, "Non recoverable error"},
    {11004, "Valid name, no data record of requested type"},
};

// Qt's socket errors and the codes they stand for.
constexpr std::pair<QAbstractSocket::SocketError, int> kQtErrors[] = {
    {QAbstractSocket::ConnectionRefusedError, SocketError::ConnectionRefused},
    {QAbstractSocket::RemoteHostClosedError, SocketError::ConnectionReset},
    {QAbstractSocket::HostNotFoundError, SocketError::HostNotFound},
    {QAbstractSocket::SocketAccessError, SocketError::Access},
    {QAbstractSocket::SocketResourceError, SocketError::NoBuffers},
    {QAbstractSocket::SocketTimeoutError, SocketError::TimedOut},
    {QAbstractSocket::DatagramTooLargeError, SocketError::MessageTooLong},
    {QAbstractSocket::NetworkError, SocketError::NetworkDown},
    {QAbstractSocket::AddressInUseError, SocketError::AddressInUse},
    {QAbstractSocket::SocketAddressNotAvailableError, SocketError::AddressNotAvailable},
    {QAbstractSocket::UnsupportedSocketOperationError, SocketError::NotSupported},
    {QAbstractSocket::UnfinishedSocketOperationError, SocketError::InProgress},
    {QAbstractSocket::OperationError, SocketError::InvalidArgument},
    {QAbstractSocket::TemporaryError, SocketError::WouldBlock},
};

// Datagrams taken in one notification: a flood leaves the window thread
// between batches.
constexpr int kDatagramsPerTurn = 64;
// Bytes a TCP client may have waiting in memory: beyond it the system keeps
// the rest until the monitor has shown what it holds.
constexpr qint64 kClientBuffer = 64 * 1024;
} // namespace

// Linear search; a code missing from the table gives a fixed fallback text.
QString SocketErrorText(int code) {
    for (const TErrorText& e : kErrorTexts)
        if (e.code == code)
            return QString::fromLatin1(e.text);
    return QStringLiteral("Not a Winsock error");
}

// Qt errors without an entry map to SocketError::Unknown.
int SocketErrorCode(int qtSocketError) {
    for (const auto& [qt, code] : kQtErrors)
        if (qt == qtSocketError)
            return code;
    return SocketError::Unknown;
}

TCustomWSocket::TCustomWSocket(QObject* parent) : QObject(parent) {}

// The port text must parse to 1 through 65535; 0 or 70000 throws as an invalid argument.
quint16 TCustomWSocket::PortNumber() {
    const int port = StrToIntChecked(Port);
    // Checked before a socket exists: nothing to undo.
    if (port < 1 || port > 65535)
        RaiseError(SocketError::InvalidArgument);
    return quint16(port);
}

void TCustomWSocket::RaiseError(int code) {
    // The code is stored before throwing, so FLastError holds the latest failure.
    FLastError = code;
    throw EError(SocketErrorText(code));
}

// TTCPServer

TTCPServer::TTCPServer(QObject* parent) : TCustomWSocket(parent), FServer(new QTcpServer(this)) {
    // Each new connection signal runs Accept.
    connect(FServer, &QTcpServer::newConnection, this, &TTCPServer::Accept);
}

// Destroying the server closes it, which drops every client first.
TTCPServer::~TTCPServer() {
    Close();
}

void TTCPServer::Open() {
    if (FState != TSocketState::ssClosed)
        return;
    const quint16 port = PortNumber();
    // At most 5 connections wait in Qt's queue before Accept takes them.
    FServer->setMaxPendingConnections(5);
    // Listens on every IPv4 address. On failure the server's error becomes a code and is thrown,
    // and the state stays closed.
    if (!FServer->listen(QHostAddress::AnyIPv4, port))
        RaiseError(SocketErrorCode(FServer->serverError()));
    FState = TSocketState::ssListening;
}

void TTCPServer::Accept() {
    // Takes every pending connection in one notification.
    while (QTcpSocket* client = FServer->nextPendingConnection()) {
        // With the read buffer capped, Qt stops reading once kClientBuffer bytes are waiting,
        // until Drain reads some.
        client->setReadBufferSize(kClientBuffer);
        FClients.Add(client);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { Drain(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            // A client already dropped by Close or by an error has nothing left to handle.
            if (FClients.IndexOf(client) < 0)
                return;
            // What arrived just before the close is still shown.
            Drain(client);
            // Checked again because the data handler may have dropped the client while Drain ran.
            if (FClients.IndexOf(client) < 0)
                return;
            if (OnClose)
                OnClose(this, client);
            Disconnect(client);
        });
        connect(client, &QTcpSocket::errorOccurred, this,
                [this, client](QAbstractSocket::SocketError e) {
                    // A peer closing is no error: the close removes it.
                    if (e == QAbstractSocket::RemoteHostClosedError)
                        return;
                    FLastError = SocketErrorCode(e);
                    if (OnError)
                        OnError(SocketErrorText(FLastError));
                    // A network that went down keeps the client listed.
                    if (FLastError != SocketError::NetworkDown &&
                        client->state() == QAbstractSocket::UnconnectedState)
                        Disconnect(client);
                });
        // OnAccept runs only after the client's signals are connected.
        if (OnAccept)
            OnAccept(this, client);
    }
}

void TTCPServer::Drain(QTcpSocket* client) {
    // Everything waiting is handed on: the socket tells again only when more
    // arrives. A handler that reads nothing ends the loop.
    while (FClients.IndexOf(client) >= 0 && client->bytesAvailable() > 0) {
        const qint64 before = client->bytesAvailable();
        if (OnData)
            OnData(this, client);
        else
            client->readAll();
        // Rechecked because the handler can remove the client. With 100 bytes waiting before the
        // handler and 100 after, nothing was read and the loop ends.
        if (FClients.IndexOf(client) >= 0 && client->bytesAvailable() >= before)
            break;
    }
}

QByteArray TTCPServer::Read(QObject* socket) {
    auto* client = qobject_cast<QTcpSocket*>(socket);
    // Anything that is not a listed client, such as a socket already dropped, reads as empty.
    if (!client || FClients.IndexOf(client) < 0)
        return {};
    // At most kReadBufferSize bytes per call; Drain calls the handler again while more is waiting.
    return client->read(kReadBufferSize);
}

void TTCPServer::Disconnect(QTcpSocket* socket) {
    if (FClients.IndexOf(socket) < 0)
        return;
    // Removed from the list first, so the client's handlers and Drain treat it as gone from here
    // on.
    FClients.Delete(socket);
    // Its signals to this server are cut before abort, so the abort does not re-enter these
    // handlers. deleteLater frees the socket after the current event.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void TTCPServer::Close() {
    // Disconnect removes item 0 on each turn, so the loop ends when the list is empty.
    while (FClients.Count() > 0)
        Disconnect(FClients.Items(0));
    FServer->close();
    FState = TSocketState::ssClosed;
}

quint16 TTCPServer::ListeningPort() const {
    return FServer->serverPort();
}

// TUDPServer

TUDPServer::TUDPServer(QObject* parent) : TCustomWSocket(parent), FSocket(new QUdpSocket(this)) {
    connect(FSocket, &QUdpSocket::readyRead, this, [this] {
        // At most kDatagramsPerTurn datagrams per notification; without a handler each is taken
        // and discarded.
        for (int i = 0; i < kDatagramsPerTurn && FSocket->hasPendingDatagrams(); ++i)
            if (OnData)
                OnData(this, FSocket);
            else
                FSocket->receiveDatagram(0);
        // A flood: the rest after the window's other events.
        if (FSocket->hasPendingDatagrams())
            QMetaObject::invokeMethod(FSocket, &QUdpSocket::readyRead, Qt::QueuedConnection);
    });
}

// Destroying the socket closes it first.
TUDPServer::~TUDPServer() {
    Close();
}

void TUDPServer::Open() {
    if (FState != TSocketState::ssClosed)
        return;
    const quint16 port = PortNumber();
    // Not shared: a second monitor on the port is told the address is in use.
    if (!FSocket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
        RaiseError(SocketErrorCode(FSocket->error()));
    FState = TSocketState::ssListening;
}

void TUDPServer::Close() {
    // After the close the socket is no longer bound, so HasData and Read report nothing.
    FSocket->close();
    FState = TSocketState::ssClosed;
}

bool TUDPServer::HasData() const {
    // Reading requires a bound socket, so Read on a closed server returns empty.
    return FSocket->state() == QAbstractSocket::BoundState && FSocket->hasPendingDatagrams();
}

QByteArray TUDPServer::Read(QHostAddress* from) {
    if (!HasData())
        return {};
    // The whole datagram: a longer one than the read buffer is not cut.
    const QNetworkDatagram d = FSocket->receiveDatagram();
    // The sender address is optional; when a pointer is given it receives the address.
    if (from)
        *from = d.senderAddress();
    return d.data();
}

quint16 TUDPServer::ListeningPort() const {
    return FSocket->localPort();
}

#pragma once
// Listening sockets of the network monitor: a TCP server that accepts
// clients and a UDP socket, both on the window thread (Qt Network), both
// reporting data through OnData. Failures raise EError with the text of the
// socket error code (SocketErrorText).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// The socket error codes the monitor names, as the numbers of the classic
// socket library; SocketErrorText gives each its text.
namespace SocketError {
enum : int {
    Interrupted = 10004,
    Access = 10013,
    InvalidArgument = 10022,
    TooManyFiles = 10024,
    WouldBlock = 10035,
    InProgress = 10036,
    MessageTooLong = 10040,
    NotSupported = 10045,
    AddressInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NoBuffers = 10055,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostNotFound = 11001,
    Unknown = -1,
};
} // namespace SocketError

QString SocketErrorText(int code);
// The code of a Qt socket error.
int SocketErrorCode(int qtSocketError);

enum class TSocketState { ssNotStarted, ssClosed, ssConnected, ssListening, ssOpen };

class TCustomWSocket : public QObject {
    Q_OBJECT
public:
    // Socket is the object that has data: a client of the TCP server, or the
    // UDP socket itself.
    using TDataEvent = std::function<void(TCustomWSocket* sender, QObject* socket)>;
    static constexpr int kReadBufferSize = 2048;

    explicit TCustomWSocket(QObject* parent = nullptr);

    QString Port = QStringLiteral("0");
    TSocketState State() const { return FState; }
    int LastError() const { return FLastError; }
    TDataEvent OnData;

    virtual void Open() = 0;
    virtual void Close() = 0;

protected:
    // The port text as a port number: a conversion error for a text that is
    // no number, "Invalid argument" outside 1..65535 (nothing is opened).
    quint16 PortNumber();
    [[noreturn]] void RaiseError(int code);

    TSocketState FState = TSocketState::ssClosed;
    int FLastError = 0;
};

// The accepted clients of a TCP server.
class TClientList {
public:
    void Add(QTcpSocket* socket) { FItems.append(socket); }
    void Delete(QTcpSocket* socket) { FItems.removeAll(socket); }
    int IndexOf(QTcpSocket* socket) const { return int(FItems.indexOf(socket)); }
    int Count() const { return int(FItems.size()); }
    QTcpSocket* Items(int index) const { return FItems.at(index); }
    void Clear() { FItems.clear(); }

private:
    QList<QTcpSocket*> FItems;
};

class TTCPServer final : public TCustomWSocket {
    Q_OBJECT
public:
    explicit TTCPServer(QObject* parent = nullptr);
    ~TTCPServer() override;

    std::function<void(TTCPServer* sender, QTcpSocket* socket)> OnAccept;
    std::function<void(TTCPServer* sender, QTcpSocket* socket)> OnClose;
    // Errors a client reports while no handler runs go here (the page shows
    // them like a button's error).
    std::function<void(const QString& text)> OnError;

    void Open() override;
    void Close() override;
    // What the client has sent now, at most kReadBufferSize bytes; empty
    // when nothing is waiting.
    QByteArray Read(QObject* socket);
    void Disconnect(QTcpSocket* socket);
    const TClientList& Clients() const { return FClients; }
    quint16 ListeningPort() const;

private:
    void Accept();
    void Drain(QTcpSocket* client);
    QTcpServer* FServer;
    TClientList FClients;
};

class TUDPServer final : public TCustomWSocket {
    Q_OBJECT
public:
    explicit TUDPServer(QObject* parent = nullptr);
    ~TUDPServer() override;

    void Open() override;
    void Close() override;
    // One waiting datagram (at most kReadBufferSize bytes of it) and its
    // sender; empty when none waits.
    QByteArray Read(QHostAddress* from = nullptr);
    bool HasData() const;
    quint16 ListeningPort() const;

private:
    QUdpSocket* FSocket;
};

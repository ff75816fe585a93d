// The virtual register over TCP: the server in process, the component's TCP
// link, and the vregisterd binary driven by the ledgra console.
#include "driver/LedgraProtocol.h"
#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/LedgraSettings.h"
#include "ledgra/Transport.h"
#include "platform/PortMap.h"
#include "platform/SerialPorts.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRServer.h"
#include "vregister/VRTableSchema.h"
#include "vregister/VirtualRegister.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace LedgraProtocol;

namespace {

// A blocking loopback socket the test drives byte by byte.
class RawClient {
public:
    explicit RawClient(int port) {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On failure the descriptor is closed here and set to -1, so IsOpen() reports false and
        // Close() or the destructor does not close it a second time.
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~RawClient() { Close(); }
    bool IsOpen() const { return FFd >= 0; }
    // Safe to call more than once: after the first call FFd is -1, and later calls only reset it.
    void Close() {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }
    bool Send(const QByteArray& b) {
        // MSG_NOSIGNAL makes a write to a peer that already hung up return an error instead of
        // raising SIGPIPE, which would end the whole test run. The result is true only when a
        // single send took every byte, so a partial write counts as a failure.
        return ::send(FFd, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == b.size();
    }
    // Reads until the peer closes or timeoutMs pass; true when it closed.
    bool ReadUntilClosed(int timeoutMs, QByteArray* got) {
        QElapsedTimer t;
        t.start();
        char buf[4096];
        // A poll that times out or fails just goes round again, and the loop condition then ends
        // the wait once timeoutMs have passed.
        while (t.elapsed() < timeoutMs) {
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, int(timeoutMs - t.elapsed())) <= 0)
                continue;
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            // Both an orderly close (0) and an error such as a reset (-1) count as the peer having
            // closed.
            if (n <= 0)
                return true;
            got->append(buf, n);
        }
        return false;
    }
    // Reads whole answer frames until `count` arrived; decoded answer codes.
    QList<int> ReadAnswers(int count, int timeoutMs = 5000) {
        QList<int> codes;
        QByteArray buf;
        QElapsedTimer t;
        t.start();
        char chunk[4096];
        // The buffer is scanned before each read, so several frames that came in one segment are
        // all decoded without waiting for more bytes.
        while (codes.size() < count && t.elapsed() < timeoutMs) {
            qsizetype size = 0;
            if (ScanFrame(buf, &size) == Scan::Complete) {
                const auto a = DecodeAnswer(QByteArrayView(buf).first(size));
                // An answer frame that does not decode still counts toward `count` as INT_MIN, so
                // it shows up as a mismatch in the caller's comparison instead of stalling the
                // loop.
                codes << (a ? a->code : INT_MIN);
                buf.remove(0, size);
                continue;
            }
            pollfd p{FFd, POLLIN, 0};
            // The remaining time is clamped at zero so the poll never gets a negative timeout. A
            // timeout or a close ends the loop early, and the list is then shorter than `count`.
            if (::poll(&p, 1, int(qMax<qint64>(0, timeoutMs - t.elapsed()))) <= 0)
                break;
            const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buf.append(chunk, n);
        }
        return codes;
    }

private:
    int FFd = -1;
};

// A GetShortECRStatus request with password 30, the same password TcpComponent sets, so the
// register answers it with code 0.
QByteArray StatusRequest() {
    Request r;
    r.method = MethodId::GetShortECRStatus;
    r.password = 30;
    return Encode(r);
}

// A register of a fresh folder served on a free loopback port.
struct ServedRegister {
    // Members are built in declaration order, so `dir` exists before this body asks for the
    // default register path. It is also destroyed after `server` and `reg`, since members are
    // destroyed in reverse order.
    explicit ServedRegister(int frameTimeoutMs = 10000, int maxClients = 64,
                            const std::function<void(VRServer::Options&)>& tweak = {}) {
        reg = VR::Shared(VR::DefaultRegisterPath());
        VRServer::Options o;
        o.frameTimeoutMs = frameTimeoutMs;
        o.maxClients = maxClients;
        if (tweak)
            tweak(o);
        // Log lines go into `log` under `logLock`, because the tests read them through Log(), and
        // often inside QTRY loops, while the server may still be appending.
        o.log = [this](const QString& line) {
            std::lock_guard l(logLock);
            log << line;
        };
        server = std::make_unique<VRServer>(reg, o);
        QString error;
        // When Start fails, `started` stays false and the reason goes to the warning output. Each
        // test checks `started` before it uses the port.
        started = server->Start(&error);
        if (!started)
            qWarning() << error;
    }
    QString Log() {
        std::lock_guard l(logLock);
        return log.join(QLatin1Char('\n'));
    }

    TestDataDir dir;
    std::shared_ptr<VirtualRegister> reg;
    std::unique_ptr<VRServer> server;
    bool started = false;
    std::mutex logLock;
    QStringList log;
};

// Builds a component set for TCP to host:port with password 30, so its calls match what the served
// register expects. The values are only stored here; no connection is made.
std::shared_ptr<TLedgraComponent> TcpComponent(const QString& host, int port) {
    auto d = std::make_shared<TLedgraComponent>();
    d->Set(PropertyId::ConnectionType, LedgraSettings::kTcp);
    d->Set(PropertyId::UseIPAddress, true);
    d->Set(PropertyId::IPAddress, host);
    d->Set(PropertyId::TCPPort, port);
    d->Set(PropertyId::TCPConnectionTimeout, 2000);
    d->Set(PropertyId::Password, 30);
    return d;
}

// A port nothing listens on: bound once, then released.
int ClosedPort() {
    // Binding to port 0 (the zeroed sockaddr) lets the kernel pick a free port, and getsockname
    // reads which one it picked. The socket is closed without listen(), so connecting to that port
    // is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A one-connection server that answers the first request with scripted
// bytes, then hangs up or stays silent until the client leaves.
class ScriptedServer {
public:
    // Listens on a kernel-chosen loopback port with a backlog of one; Port() reports that port as
    // soon as the constructor returns.
    ScriptedServer(QByteArray answer, bool hangUp) {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FListen, 1);
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        // The thread serves exactly one connection. It waits for any first bytes (a whole frame is
        // not needed), sends `answer` once, and then either closes at once or reads until the
        // client closes. An empty `answer` with hangUp set gives a close with nothing sent.
        FThread = std::thread([this, answer, hangUp] {
            const int fd = ::accept(FListen, nullptr, nullptr);
            char buf[4096];
            if (::recv(fd, buf, sizeof buf, 0) > 0) {
                ::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
                if (!hangUp)
                    while (::recv(fd, buf, sizeof buf, 0) > 0) {
                    }
            }
            ::close(fd);
        });
    }
    // The join waits until the accepted client has gone, so the transport under test must have
    // connected and then closed or been closed by this point.
    ~ScriptedServer() {
        FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

// A register of our own making on a loopback port: every request gets the
// answer `respond` gives it, for as many requests as the one client sends.
class FakeRegister {
public:
    // Like ScriptedServer it takes one connection on a kernel-chosen loopback port. It keeps
    // answering, though: every complete request frame gets Encode(respond(request)), until the
    // client closes.
    explicit FakeRegister(std::function<Answer(const Request&)> respond) {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FListen, 1);
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this, respond] {
            const int fd = ::accept(FListen, nullptr, nullptr);
            QByteArray buf;
            char chunk[4096];
            for (;;) {
                qsizetype size = 0;
                // Frames already in the buffer are handled before reading again, so pipelined
                // requests get answers in order. A frame that does not decode as a request ends
                // the connection.
                if (ScanFrame(buf, &size) == Scan::Complete) {
                    const auto req = DecodeRequest(QByteArrayView(buf).first(size));
                    buf.remove(0, size);
                    if (!req)
                        break;
                    const QByteArray out = Encode(respond(*req));
                    ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
                    continue;
                }
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                buf.append(chunk, n);
            }
            ::close(fd);
        });
    }
    // Shutting down the listening socket makes an accept that is still waiting for a client return
    // with an error on Linux. The thread then fails its first recv and ends, so the join does not
    // hang when the test never connected.
    ~FakeRegister() {
        ::shutdown(FListen, SHUT_RDWR);
        FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

// An IPv4 address of this computer other than loopback, or empty.
QString OwnAddress() {
    // Returns the first non-loopback IPv4 address in interface order. A server bound to it sees a
    // connection made to that address as coming from a non-loopback peer.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QString();
}

} // namespace

// Each slot with a _data partner runs once per row that its _data function adds, with the row's
// columns read back through QFETCH.
class TstDaemon : public QObject {
    Q_OBJECT
private slots:
    void componentOverTcp();
    void badInputClosesOnlyThatConnection_data();
    void badInputClosesOnlyThatConnection();
    void clientLimit();
    void idleAndPerAddressLimits();
    void answerCannotRewriteSettings();
    void serviceCommandsFromAfar();
    void delayEndsAtTimeoutAndStop();
    void restartedServerCostsNoCall();
    void transportFailures_data();
    void transportFailures();
    void closedPortIsNoLink();
    void daemonOptions_data();
    void daemonOptions();
    void daemonWithConsole_data();
    void daemonWithConsole();
    void ptyPortsInTheMap_data();
    void ptyPortsInTheMap();
    void networkLink_data();
    void networkLink();
};

void TstDaemon::componentOverTcp() {
    ServedRegister s;
    QVERIFY(s.started);
    QVERIFY(s.server->Port() > 0);

    // The component connects on its first call and, as the client count at the end shows, keeps
    // that link open between calls.
    TLedgra tcp(TcpComponent(QStringLiteral("127.0.0.1"), s.server->Port()));
    QCOMPARE(tcp.GetECRStatus(), 0);
    QVERIFY(!tcp.ECROutput().isEmpty());
    QCOMPARE(tcp.ReadSerialNumber(), 0);
    // A register in a fresh folder reports sixteen zeros as its serial number.
    QCOMPARE(tcp.SerialNumber(), QStringLiteral("0000000000000000"));

    // The overload with an argument only stores the property; the call without arguments sends it
    // to the register and returns the result code.
    tcp.SetSerialNumber(QStringLiteral("0012345678"));
    QCOMPARE(tcp.SetSerialNumber(), 0);
    // A second connection reads what the first one wrote...
    TLedgra other(TcpComponent(QStringLiteral("127.0.0.1"), s.server->Port()));
    QCOMPARE(other.ReadSerialNumber(), 0);
    QCOMPARE(other.SerialNumber(), QStringLiteral("0012345678"));
    // ...and so does the register itself: the write reached its store.
    Request r;
    r.method = MethodId::ReadSerialNumber;
    r.password = 30;
    // Handle() asks the register object directly, bypassing TCP, so the value can only have come
    // through the store.
    const auto direct = s.reg->Handle(r);
    QVERIFY(direct);
    QCOMPARE(direct->outputs.at(0).second.toString(), QStringLiteral("0012345678"));
    // Two clients: `tcp` and `other` each still hold their own connection.
    QCOMPARE(s.server->ClientCount(), 2);
}

void TstDaemon::badInputClosesOnlyThatConnection_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("vanish");
    QTest::addColumn<int>("answerCode"); // 0: no answer expected
    QTest::addColumn<QString>("logged");

    const QByteArray good = StatusRequest();
    QByteArray badCrc = good;
    // XOR with 0x5A changes the last byte of a valid frame, which is what the "bad CRC" row
    // expects the server to detect. It answers that with ProtocolError before closing.
    badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x5A);
    // The bytes the "oversized length" row names: the server must refuse them from the header
    // alone, sending nothing back, and not wait for that much data.
    QByteArray oversized("LG\x01\x01", 4);
    oversized.append("\xFF\xFF\xFF\x7F", 4);

    QTest::newRow("garbage") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false << 0
                             << QStringLiteral("неверный кадр");
    QTest::newRow("bad CRC") << badCrc << false << int(RC::ProtocolError)
                             << QStringLiteral("контрольная сумма");
    QTest::newRow("oversized length") << oversized << false << 0 << QStringLiteral("неверный кадр");
    // Half of a valid frame: with silence the server should drop the link once the frame timeout
    // passes. With the peer closing it should log the cut frame instead.
    QTest::newRow("half frame, then silence")
        << good.first(good.size() / 2) << false << 0 << QStringLiteral("не получен полностью");
    QTest::newRow("peer vanishes mid-frame")
        << good.first(good.size() / 2) << true << 0 << QStringLiteral("посреди кадра");
}

void TstDaemon::badInputClosesOnlyThatConnection() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, vanish);
    QFETCH(int, answerCode);
    QFETCH(QString, logged);

    // A short frame timeout keeps the "half frame, then silence" row fast; the check that the
    // whole exchange finishes within 5000 ms relies on it.
    const int frameTimeoutMs = 300;
    ServedRegister s(frameTimeoutMs);
    QVERIFY(s.started);
    // Connected before the bad client and idle for longer than the frame
    // timeout: an idle link is not a half-sent frame.
    RawClient bystander(s.server->Port());
    QVERIFY(bystander.IsOpen());

    RawClient bad(s.server->Port());
    QVERIFY(bad.IsOpen());
    QVERIFY(bad.Send(bytes));
    QElapsedTimer t;
    t.start();
    if (vanish) {
        bad.Close();
        QTRY_VERIFY_WITH_TIMEOUT(s.Log().contains(logged), 5000);
    } else {
        QByteArray got;
        QVERIFY2(bad.ReadUntilClosed(5000, &got), "the server kept a bad connection");
        if (answerCode) {
            qsizetype size = 0;
            // The bytes received before the close must hold one complete answer frame, and
            // decoding them must give the row's code.
            QCOMPARE(ScanFrame(got, &size), Scan::Complete);
            const auto a = DecodeAnswer(got);
            QVERIFY(a);
            QCOMPARE(a->code, answerCode);
        } else {
            // For rows without an answer code, the server must close without sending a single
            // byte.
            QCOMPARE(got, QByteArray());
        }
        QTRY_VERIFY_WITH_TIMEOUT(s.Log().contains(logged), 1000);
    }
    // Only the bystander is left, so the bad connection was dropped and the idle one was not,
    // although it sat idle longer than the frame timeout.
    QTRY_COMPARE_WITH_TIMEOUT(s.server->ClientCount(), 1, 2000);
    QVERIFY(t.elapsed() < 5000);

    // The other connection still works, two frames in one write included.
    QVERIFY(bystander.Send(StatusRequest() + StatusRequest()));
    // Two requests in a single write must give two answers, both with code 0, so the server splits
    // frames arriving in one read.
    QCOMPARE(bystander.ReadAnswers(2), (QList<int>{0, 0}));
    TLedgra d(TcpComponent(QStringLiteral("127.0.0.1"), s.server->Port()));
    QCOMPARE(d.GetShortECRStatus(), 0);
}

void TstDaemon::clientLimit() {
    // maxClients of 1: a second connection while the first is open must be turned away.
    ServedRegister s(10000, 1);
    QVERIFY(s.started);
    RawClient first(s.server->Port());
    QVERIFY(first.IsOpen());
    // QTRY waits because the server registers the accept on its own schedule, after connect() has
    // already returned on this side.
    QTRY_COMPARE(s.server->ClientCount(), 1);

    RawClient second(s.server->Port());
    QByteArray got;
    // The refused client is closed by the server, and the refusal phrase appears in the log.
    QVERIFY(second.ReadUntilClosed(5000, &got));
    QVERIFY(s.Log().contains(QStringLiteral("отклонено")));

    QVERIFY(first.Send(StatusRequest()));
    QCOMPARE(first.ReadAnswers(1), QList<int>{0});
    // A place freed by a client that left is given to the next one.
    first.Close();
    // Waiting for the count to reach 0 first makes sure the freed place exists before `third`
    // connects.
    QTRY_COMPARE(s.server->ClientCount(), 0);
    RawClient third(s.server->Port());
    QVERIFY(third.Send(StatusRequest()));
    QCOMPARE(third.ReadAnswers(1), QList<int>{0});
}

void TstDaemon::idleAndPerAddressLimits() {
    ServedRegister s(10000, 64, [](VRServer::Options& o) {
        o.idleTimeoutMs = 300;
        o.maxPerAddress = 2;
    });
    QVERIFY(s.started);
    // A client that says nothing loses its place...
    RawClient silent(s.server->Port());
    QByteArray got;
    QVERIFY(silent.ReadUntilClosed(5000, &got));
    QVERIFY(s.Log().contains(QStringLiteral("молчал")));
    QTRY_COMPARE(s.server->ClientCount(), 0);

    // ...and one address cannot take more than its share of places.
    RawClient a(s.server->Port()), b(s.server->Port());
    QTRY_COMPARE(s.server->ClientCount(), 2);
    RawClient c(s.server->Port());
    // `c` is the third client from the same address, so it is refused even though only two of the
    // 64 places are taken.
    QVERIFY(c.ReadUntilClosed(5000, &got));
    QVERIFY(s.Log().contains(QStringLiteral("с этого адреса")));
    // A component idle past the timeout reconnects on its next call.
    TLedgra d(TcpComponent(QStringLiteral("127.0.0.1"), s.server->Port()));
    a.Close();
    b.Close();
    QTRY_COMPARE(s.server->ClientCount(), 0);
    QCOMPARE(d.GetShortECRStatus(), 0);
    // Waiting for the count to drop to 0 lets the idle timeout cut the component's link. The next
    // call must notice this and reconnect instead of failing.
    QTRY_COMPARE(s.server->ClientCount(), 0);
    QCOMPARE(d.GetShortECRStatus(), 0);
}

void TstDaemon::answerCannotRewriteSettings() {
    // A register answering with properties its method does not return (the
    // password, the address, the connection) is not obeyed.
    FakeRegister fake([](const Request& req) {
        Answer a;
        a.kind = FrameKind::MethodAnswer;
        for (PropertyId id : Ledgra::Info(req.method).out)
            a.outputs.emplace_back(id, Ledgra::DefaultValue(Ledgra::Info(id).type));
        if (req.method == MethodId::GetECRStatus) {
            a.outputs.emplace_back(PropertyId::Password, 1);
            a.outputs.emplace_back(PropertyId::IPAddress, QStringLiteral("203.0.113.9"));
            a.outputs.emplace_back(PropertyId::TCPPort, 1);
            a.outputs.emplace_back(PropertyId::ConnectionType, LedgraSettings::kEmbedded);
        }
        return a;
    });
    TestDataDir dir;
    TLedgra d(TcpComponent(QStringLiteral("127.0.0.1"), fake.Port()));
    QCOMPARE(d.GetShortECRStatus(), 0);
    // The whole answer is refused with ProtocolError because of the extra properties. The checks
    // that follow show none of them reached the component's settings.
    QCOMPARE(d.GetECRStatus(), int(RC::ProtocolError));
    QCOMPARE(d.Password(), 30);
    QCOMPARE(d.IPAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(d.TCPPort(), fake.Port());
    QCOMPARE(d.ConnectionType(), LedgraSettings::kTcp);
}

void TstDaemon::serviceCommandsFromAfar() {
    const QString own = OwnAddress();
    if (own.isEmpty())
        QSKIP("this computer has no address but loopback");
    const QByteArray secret = "s3cret word";
    // The server listens on the computer's own address rather than loopback and requires the
    // service secret from non-loopback peers.
    ServedRegister s(10000, 64, [&](VRServer::Options& o) {
        o.address = own;
        o.serviceSecret = secret;
    });
    QVERIFY(s.started);
    // Reached at the computer's own address, the peer is not loopback.
    auto d = TcpComponent(own, s.server->Port());
    QString text;
    // The component reads the secret from LEDGRA_SERVICE_SECRET at each command. This test sets
    // and clears it directly: a missing value and a wrong value are both refused.
    qunsetenv("LEDGRA_SERVICE_SECRET");
    QCOMPARE(d->ServiceCommand(QStringLiteral("drop 5"), &text), int(RC::ServiceRefused));
    qputenv("LEDGRA_SERVICE_SECRET", "wrong");
    QCOMPARE(d->ServiceCommand(QStringLiteral("drop 5"), &text), int(RC::ServiceRefused));
    QVERIFY(s.Log().contains(QStringLiteral("отклонена")));
    // Refused means not done: calls still answer.
    TLedgra calls(d);
    QCOMPARE(calls.GetShortECRStatus(), 0);
    qputenv("LEDGRA_SERVICE_SECRET", secret);
    QCOMPARE(d->ServiceCommand(QStringLiteral("clock-offset 60"), &text), 0);
    qunsetenv("LEDGRA_SERVICE_SECRET");
    // After the variable is cleared, the next command is refused again; the secret that worked
    // before is not remembered.
    QCOMPARE(d->ServiceCommand(QStringLiteral("state"), &text), int(RC::ServiceRefused));
    // From this computer no secret is needed.
    auto local = TcpComponent(QStringLiteral("127.0.0.1"), 0);
    ServedRegister l;
    // The component was made with port 0 and is pointed at `l` once that server has its port. The
    // secret was cleared above, so this succeeds without one.
    local->Set(PropertyId::TCPPort, l.server->Port());
    QCOMPARE(local->ServiceCommand(QStringLiteral("state"), &text), 0);
}

void TstDaemon::delayEndsAtTimeoutAndStop() {
    // On the embedded register a delay past the call's timeout costs the
    // timeout, not the delay.
    TestDataDir dir;
    auto comp = std::make_shared<TLedgraComponent>();
    comp->Set(PropertyId::ConnectionType, LedgraSettings::kEmbedded);
    comp->Set(PropertyId::Password, 30);
    // The 300 ms call timeout is far below the 8000 ms delay set next. The call must return NoLink
    // well under 4000 ms instead of waiting out the delay.
    comp->Set(PropertyId::Timeout, 300);
    TLedgra d(comp);
    QString text;
    QCOMPARE(comp->ServiceCommand(QStringLiteral("delay GetShortECRStatus 8000"), &text), 0);
    QElapsedTimer t;
    t.start();
    QCOMPARE(d.GetShortECRStatus(), int(RC::NoLink));
    QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));

    // A server stopping does not wait for a delayed answer.
    ServedRegister s;
    QVERIFY(s.started);
    // Service() applies the delay straight to the server's register, without going through a
    // component.
    QCOMPARE(s.reg->Service(QStringLiteral("delay GetShortECRStatus 30000")).code, 0);
    RawClient c(s.server->Port());
    QVERIFY(c.Send(StatusRequest()));
    // The pause lets the request reach the register and start its 30-second delay before Stop() is
    // called.
    QTest::qWait(200);
    t.restart();
    s.server->Stop();
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
}

void TstDaemon::restartedServerCostsNoCall() {
    ServedRegister s;
    QVERIFY(s.started);
    const int port = s.server->Port();
    TLedgra d(TcpComponent(QStringLiteral("127.0.0.1"), port));
    QCOMPARE(d.GetShortECRStatus(), 0);

    // The server goes away while the link is idle and comes back on the same
    // port: nothing was sent on the dead link, so the call just reconnects.
    s.server->Stop();
    VRServer::Options o;
    o.port = port;
    // The new server shares the same register and is bound to the same port number, so the
    // component's stored address is still right.
    VRServer again(s.reg, o);
    QString error;
    QVERIFY2(again.Start(&error), qPrintable(error));
    QCOMPARE(d.GetShortECRStatus(), 0);
    // One client: the call reconnected to the new server instead of failing on the dead link.
    QCOMPARE(again.ClientCount(), 1);
}

void TstDaemon::transportFailures_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<int>("code");

    Answer ok;
    // A default-constructed Answer, encoded, is the valid frame the truncated rows are cut from.
    const QByteArray good = Encode(ok);
    QTest::newRow("garbage answer")
        << QByteArray("HTTP/1.0 400\r\n") << false << int(RC::ProtocolError);
    // A valid answer followed by extra bytes is refused as a whole with ProtocolError, not
    // accepted with the extra bytes ignored.
    QTest::newRow("answer plus stray bytes") << good + "xx" << false << int(RC::ProtocolError);
    // Three bytes short of a whole frame: whether the server then hangs up or stays silent, the
    // result is NoLink. In the silent case it comes once the 500 ms exchange timeout runs out.
    QTest::newRow("half an answer, then hang-up")
        << good.first(good.size() - 3) << true << int(RC::NoLink);
    QTest::newRow("half an answer, then silence")
        << good.first(good.size() - 3) << false << int(RC::NoLink);
    QTest::newRow("hang-up without answer") << QByteArray() << true << int(RC::NoLink);
}

void TstDaemon::transportFailures() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, hangUp);
    QFETCH(int, code);

    ScriptedServer server(answer, hangUp);
    auto t = MakeTcpTransport(QStringLiteral("127.0.0.1"), server.Port(), 2000);
    QCOMPARE(t->Open(), 0);
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    // The exchange timeout is 500 ms. The elapsed-time check allows for the cases that must wait
    // that long but not for anything much longer.
    QCOMPARE(t->Exchange(StatusRequest(), 500, got), code);
    QVERIFY(timer.elapsed() < 3000);
    // After any failure the transport has closed itself and handed back no partial answer.
    QVERIFY(!t->IsOpen());
    QVERIFY(got.isEmpty());
}

void TstDaemon::daemonOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "неизвестный параметр --bogus";
    QTest::newRow("unknown option with a value")
        << QStringList{"--bogus", "1", "--port", "0"} << "неизвестный параметр --bogus";
    QTest::newRow("no value") << QStringList{"--port"} << "--port без значения";
    QTest::newRow("idle timeout") << QStringList{"--port", "0", "--idle-timeout", "-1"}
                                  << "неверное время: -1";
    QTest::newRow("no secret file")
        << QStringList{"--port", "0", "--service-secret", "/nonexistent/secret"} << "/nonexistent";
}

void TstDaemon::daemonOptions() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestDataDir dir;
    QProcess p;
    p.start(QStringLiteral(VREGISTERD_PATH), args);
    QVERIFY(p.waitForFinished(10000));
    // Exit code 2 is what the daemon gives for every bad command line in these rows, with the
    // reason on standard error.
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

// A port nothing listens on: Open fails with NoLink, and the error text begins with the host:port
// it tried.
void TstDaemon::closedPortIsNoLink() {
    TestDataDir dir;
    const int port = ClosedPort();
    auto t = MakeTcpTransport(QStringLiteral("127.0.0.1"), port, 2000);
    QCOMPARE(t->Open(), int(RC::NoLink));
    QVERIFY(!t->IsOpen());
    QVERIFY2(t->LastError().startsWith(QStringLiteral("Нет связи: 127.0.0.1:%1: ").arg(port)),
             qPrintable(t->LastError()));

    // The component passes the reason on to the caller.
    TLedgra d(TcpComponent(QStringLiteral("127.0.0.1"), port));
    QCOMPARE(d.GetECRStatus(), int(RC::NoLink));
    // The component reports the same text as a transport of its own would, so the caller sees the
    // system's reason too.
    QCOMPARE(d.ResultCodeDescription(), t->LastError());
}

void TstDaemon::daemonWithConsole_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TstDaemon::daemonWithConsole() {
    QFETCH(int, signal);
    TestDataDir daemonDir;
    TestDataDir consoleDir;

    QProcess daemon;
    // With port 0 the daemon picks a free port. Its first output line, matched below, says which
    // one it took.
    daemon.start(QStringLiteral(VREGISTERD_PATH), {QStringLiteral("--data"), daemonDir.Path(),
                                                   QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(daemon.waitForStarted());
    QVERIFY(daemon.waitForReadyRead(10000));
    const QString line = QString::fromUtf8(daemon.readLine()).trimmed();
    const auto m =
        QRegularExpression(QStringLiteral("^vregisterd: слушает 127\\.0\\.0\\.1:(\\d+)$"))
            .match(line);
    QVERIFY2(m.hasMatch(), qPrintable(line));
    const QString port = m.captured(1);
    const QString connection = QStringLiteral("tcp://127.0.0.1:%1").arg(port);

    // Runs the console against the daemon. It returns -100 if the console does not finish within
    // 20 s, -101 if it crashed, and otherwise its exit code, with standard output in `out`.
    auto console = [&](const QStringList& items, QString* out) {
        QProcess p;
        p.start(QStringLiteral(LEDGRA_CONSOLE_PATH),
                QStringList{QStringLiteral("--data"), consoleDir.Path(),
                            QStringLiteral("--connection"), connection} +
                    items);
        if (!p.waitForFinished(20000))
            return -100;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
    };

    QString out;
    QCOMPARE(console({QStringLiteral("Password=30"), QStringLiteral("GetECRStatus()"),
                      QStringLiteral("ECRMode?")},
                     &out),
             0);
    // The output must be exactly two lines: the call's result, then the queried ECRMode, with
    // nothing else around them.
    QVERIFY2(QRegularExpression(QStringLiteral("^GetECRStatus: 0 Ошибок нет\nECRMode = \\d+\n$"))
                 .match(out)
                 .hasMatch(),
             qPrintable(out));
    // The register is the daemon's, not one of the console's own folder.
    QVERIFY(QFile::exists(daemonDir.File(QStringLiteral("vregister.db"))));
    // No database in the console's own folder, so the console used the daemon over TCP and not an
    // embedded register.
    QVERIFY(!QFile::exists(consoleDir.File(QStringLiteral("vregister.db"))));

    // A dropped link fails that call only; the next one reconnects.
    QCOMPARE(console({QStringLiteral("--drop"), QStringLiteral("1"), QStringLiteral("Password=30"),
                      QStringLiteral("GetECRStatus()"), QStringLiteral("GetECRStatus()")},
                     &out),
             1);
    QVERIFY2(out.contains(QStringLiteral("GetECRStatus: -1 Нет связи")), qPrintable(out));
    QVERIFY2(out.endsWith(QStringLiteral("GetECRStatus: 0 Ошибок нет\n")), qPrintable(out));

    // A client still connected must not keep the daemon from stopping.
    RawClient idle(port.toInt());
    QVERIFY(idle.IsOpen());
    ::kill(pid_t(daemon.processId()), signal);
    QVERIFY(daemon.waitForFinished(10000));
    QCOMPARE(daemon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(daemon.exitCode(), 0);
    QByteArray rest;
    QVERIFY(idle.ReadUntilClosed(1000, &rest));
}

void TstDaemon::ptyPortsInTheMap_data() {
    QTest::addColumn<int>("daemons");
    QTest::addColumn<int>("ptysEach");
    QTest::addColumn<int>("signal"); // how they stop
    QTest::newRow("one pty, SIGTERM") << 1 << 1 << int(SIGTERM);
    QTest::newRow("two ptys, SIGINT") << 1 << 2 << int(SIGINT);
    // Three daemons in one folder at once must each get different COM numbers; the set of numbers
    // checked below proves there are no duplicates.
    QTest::newRow("three daemons at once") << 3 << 2 << int(SIGTERM);
    QTest::newRow("killed: the entry is ignored") << 1 << 1 << int(SIGKILL);
}

void TstDaemon::ptyPortsInTheMap() {
    QFETCH(int, daemons);
    QFETCH(int, ptysEach);
    QFETCH(int, signal);

    TestDataDir dir;
    QStringList args;
    for (int i = 0; i < ptysEach; ++i)
        args << QStringLiteral("--pty");
    std::vector<std::unique_ptr<DaemonProcess>> started;
    for (int i = 0; i < daemons; ++i)
        started.push_back(std::make_unique<DaemonProcess>());
    // Started together: the numbers are handed out one process at a time.
    for (auto& d : started)
        QVERIFY2(d->Start(QStringLiteral(VREGISTERD_PATH), dir.Path(), args),
                 qPrintable(d->Output()));

    QSet<int> numbers;
    for (auto& d : started) {
        QCOMPARE(d->Ptys().size(), ptysEach);
        for (const DaemonProcess::Pty& p : d->Ptys()) {
            QVERIFY(p.com >= Platform::kFirstOwnedComNumber);
            QCOMPARE(p.rate, 115200);
            // The port map must lead from the COM number back to the pty path the daemon reported.
            QCOMPARE(Platform::PortDevice(p.com), p.path);
            numbers.insert(p.com);
            // Each port answers on its own.
            TLedgra serial(std::make_shared<TLedgraComponent>());
            serial.SetConnectionType(LedgraSettings::kSerial);
            serial.SetComNumber(p.com);
            serial.SetBaudRate(6);
            serial.SetPassword(30);
            QCOMPARE(serial.GetShortECRStatus(), 0);
            // The port list shows it as the daemon's register.
            bool listed = false;
            for (const Platform::SerialPortInfo& info : Platform::SerialPorts())
                if (info.comNumber == p.com)
                    listed = info.friendlyName ==
                             QStringLiteral("Виртуальная ККТ vregisterd (COM%1)").arg(p.com);
            QVERIFY(listed);
        }
    }
    // Every pty of every daemon got its own number: a number given out twice would shrink the set.
    QCOMPARE(numbers.size(), daemons * ptysEach);

    for (auto& d : started) {
        // A killed daemon cannot report how it stopped, so only the signals it can handle have
        // their Stop() result checked.
        if (signal == SIGKILL)
            d->Stop(SIGKILL);
        else
            QVERIFY(d->Stop(signal));
    }
    // After every kind of stop no number maps to a device any more, including a killed daemon's,
    // whose line stays in the file.
    for (int com : numbers)
        QVERIFY(Platform::PortDevice(com).isEmpty());
    QFile ini(Platform::PortMapFile());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // A clean stop leaves no line behind; a killed daemon's line stays, unheeded.
    QCOMPARE(ini.readAll().contains("/dev/pts/"), signal == SIGKILL);
    // ...and its number is handed out again.
    if (signal == SIGKILL)
        QCOMPARE(Platform::AddOwnedPortEntry(QStringLiteral("/dev/null")),
                 Platform::kFirstOwnedComNumber);
}

void TstDaemon::networkLink_data() {
    QTest::addColumn<bool>("dhcp");
    QTest::newRow("DHCP") << true;
    QTest::newRow("static address") << false;
}

// What the wizard's link check does: the DHCP state, then the address and
// port from the tables, then a TCP connection to them.
void TstDaemon::networkLink() {
    QFETCH(bool, dhcp);
    TestDataDir dir;
    // For the static row the network table is written before the daemon starts: field 1 = 1, field
    // 2 = 3, and fields 3 to 6 get 10 + f, so 13, 14, 15 and 16.
    if (!dhcp) {
        auto reg = VR::Shared(VR::DefaultRegisterPath());
        reg->WithStore([](VRStore& s) {
            QCOMPARE(VRTables::WriteInt(s, 16, 1, 1, 1), 0);
            QCOMPARE(VRTables::WriteInt(s, 16, 1, 2, 3), 0);
            for (int f = 3; f <= 6; ++f)
                QCOMPARE(VRTables::WriteInt(s, 16, 1, f, 10 + f), 0);
        });
    }
    QElapsedTimer t;
    t.start();
    DaemonProcess daemon;
    QVERIFY2(daemon.Start(QStringLiteral(VREGISTERD_PATH), dir.Path(),
                          {QStringLiteral("--port"), QStringLiteral("0")}),
             qPrintable(daemon.Output()));
    // Uses the embedded register of the same folder as the daemon, so it reads the same tables the
    // daemon fills in.
    TLedgra d(std::make_shared<TLedgraComponent>()); // the embedded register of the same folder
    d.SetPassword(30);
    auto read = [&](int table, int field) {
        d.SetTableNumber(table);
        d.SetRowNumber(1);
        d.SetFieldNumber(field);
        // Returns -1 when the table read fails, a value none of the comparisons expect.
        return d.ReadTable() == 0 ? d.ValueOfFieldInteger() : -1;
    };
    // Table 21, field 4 holds the TCP port the daemon actually took from port 0.
    QCOMPARE(read(21, 4), daemon.TcpPort());
    if (!dhcp) {
        // A static address keeps what was written, the state too.
        QCOMPARE(read(16, 2), 3);
        // Written 10 + 3 = 13 and read back unchanged, as is 10 + 6 = 16 below: the daemon left
        // the static values alone.
        QCOMPARE(read(16, 3), 13);
        QCOMPARE(read(16, 6), 16);
        return;
    }
    // The register has just started: no address yet, then one a moment later.
    const int first = read(16, 2);
    // Just after the start the state is 0, unless reading it already took longer than the DHCP
    // delay.
    QVERIFY(first == 0 || t.elapsed() >= VRTables::kDhcpDelayMs);
    // The state must reach "obtained", and not before the DHCP delay has passed since the start.
    QTRY_COMPARE_WITH_TIMEOUT(read(16, 2), VRTables::kDhcpObtained, 5000);
    QVERIFY(t.elapsed() >= VRTables::kDhcpDelayMs);
    // Fields 3 to 6 hold the four parts of the address, one per field, joined here into dotted
    // form.
    const QString address = QStringLiteral("%1.%2.%3.%4")
                                .arg(read(16, 3))
                                .arg(read(16, 4))
                                .arg(read(16, 5))
                                .arg(read(16, 6));
    QCOMPARE(address, QStringLiteral("127.0.0.1"));
    // A connection to the address and port the tables report must reach the daemon.
    TLedgra tcp(TcpComponent(address, read(21, 4)));
    QCOMPARE(tcp.GetECRStatus(), 0);

    // DHCP switched on again (the settings step): a new lease, a new wait.
    d.SetTableNumber(16);
    d.SetFieldNumber(1);
    // Writing 0 to field 1 turns DHCP on again. The state falls back to 0 at once and reaches
    // "obtained" again after a new wait.
    d.SetValueOfFieldInteger(0);
    QCOMPARE(d.WriteTable(), 0);
    QCOMPARE(read(16, 2), 0);
    QTRY_COMPARE_WITH_TIMEOUT(read(16, 2), VRTables::kDhcpObtained, 5000);
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TstDaemon)
#include "tst_daemon.moc"

#pragma once
// The simulated payment service: payments by QR Code from "новый" to a final
// state, refunds, cash-register links. Its state is one SQLite file in the
// component's folder, so the component of any process (with no service
// address set), the daemon serving it over HTTP and the console telling it
// how the next payments end all work on the same payments.
//
// Requests and answers are HTTP with JSON bodies:
//   POST /payments            {"amount": kopecks, "clientPaymentId", "cashRegisterCode"?}
//   GET  /payments/ID         the payment's state
//   POST /payments/ID/cancel
//   POST /payments/ID/refund  {"amount": kopecks}
//   POST /cash-register-codes
// A refusal answers 4xx with {"error": text}.

#include <QByteArray>
#include <QString>
#include <memory>

class QThread;

namespace PaymentService {

// Payment states, as the service and the component's QuentaPayStatus give them.
namespace Status {
inline constexpr int New = 1;
inline constexpr int Created = 2;
inline constexpr int InProgress = 3;
inline constexpr int Paid = 4;
inline constexpr int Error = 5;
inline constexpr int Cancelled = 6;
inline constexpr int PartlyRefunded = 7;
inline constexpr int Refunded = 8;
inline constexpr int Refunding = 9;
} // namespace Status
bool IsFinal(int status);

struct Request {
    QByteArray method; // "GET", "POST"
    QString path;
    QByteArray body;
};

struct Reply {
    int status = 200;
    QByteArray body;
    // Faults the operator asked for: the answer comes late, or never.
    int delayMs = 0;
    bool silent = false;
};

QString DefaultFile();

class TService {
public:
    explicit TService(QString file = DefaultFile());
    Reply Handle(const Request& request);
    // The operator's orders (the console): "success", "cancel", "refuse",
    // "expire" (how payments created from now on end), "garbage", "slow MS",
    // "silent", "normal" (how the service answers), "state". False with the
    // reason in text for an order it does not know.
    bool Command(const QString& command, QString* text);

private:
    QString FFile;
};

// The service over HTTP on a thread of its own (the daemon's main thread
// waits for signals).
class THttpServer {
public:
    THttpServer(QString address, int port, QString file = DefaultFile());
    ~THttpServer();
    bool Start(QString* error);
    void Stop();
    int Port() const { return FPort; }

private:
    QString FAddress, FFile;
    int FPort;
    std::unique_ptr<QThread> FThread;
};

} // namespace PaymentService

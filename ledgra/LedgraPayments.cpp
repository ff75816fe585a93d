/*
 * Carries out the Quenta payment methods as JSON requests to a payment service and copies the
 * answers into the calling object's properties. Run reads the address and timeout through TIO,
 * builds each request and passes it to Send. Send uses HTTP when an address is set, or the
 * in-process PaymentService when the address is blank. Answers that arrive go through Judge, which
 * turns a status and body into a JSON object or a coded failure. The raw text of every send is
 * stored in QuentaProcessingResponse. The caller keeps the server id of the payment created last
 * in lastPayment.
 */
#include "ledgra/LedgraPayments.h"

#include "driver/Currency.h"
#include "driver/ResultCodes.h"
#include "ledgra/PaymentService.h"
#include "platform/Translation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace LedgraPayments {

namespace {

using P = PropertyId;

// Builds a failed answer whose description starts with the code's own text; json and raw stay
// empty.
Answer Failed(RC code, const QString& why) {
    return {
        int(code), QStringLiteral("%1: %2").arg(Ledgra::ResultDescription(int(code)), why), {}, {}};
}

// Waits without blocking the thread's events (a window stays painted); user
// input waits for the end, as during any driver call.
void Wait(int ms) {
    // A zero or negative wait returns at once without entering an event loop.
    if (ms <= 0)
        return;
    QEventLoop loop;
    // The timer uses the loop as its context, so it quits exactly this loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Keeps error messages short: the first 80 bytes with whitespace collapsed, plus an ellipsis when
// the body was longer.
QString Shortened(const QByteArray& body) {
    QString text = QString::fromUtf8(body.left(80)).simplified();
    return body.size() > 80 ? text + QStringLiteral("...") : text;
}

// The answer of a service that answered: a JSON object, or its refusal.
Answer Judge(int status, const QByteArray& body) {
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &e);
    // A body that is not a JSON object fails as a bad answer whatever the status, so a 500 with an
    // HTML page is reported as a bad answer, not as unavailable.
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        Answer a =
            Failed(RC::PaymentServiceBadAnswer,
                   LedgraTr("HTTP %1, ответ не JSON: \"%2\"").arg(status).arg(Shortened(body)));
        a.raw = QString::fromUtf8(body);
        return a;
    }
    Answer a;
    a.raw = QString::fromUtf8(body);
    // Only 2xx statuses yield json. Status 500 and above is treated as unavailable. Any other
    // status, such as 400, 404 or a 3xx, is a refusal, with the object's error field as the
    // reason.
    if (status >= 200 && status < 300) {
        a.json = doc.object();
        return a;
    }
    const QString why = doc.object().value(QStringLiteral("error")).toString();
    const RC code = status >= 500 ? RC::PaymentServiceUnavailable : RC::PaymentRefused;
    Answer f = Failed(code, QStringLiteral("HTTP %1: %2").arg(status).arg(why));
    f.raw = a.raw;
    return f;
}

// The simulated service answers at once, and its delay or silence is then played out so callers
// see network-like timing. A delay at or above the timeout counts as no answer: with timeout 3000
// and delay 3000 the call waits 3000 and times out.
Answer SendInProcess(int timeoutMs, const PaymentService::Request& request) {
    const PaymentService::Reply r = PaymentService::TService().Handle(request);
    if (r.silent || r.delayMs >= timeoutMs) {
        Wait(timeoutMs);
        return Failed(RC::PaymentServiceTimeout, LedgraTr("нет ответа за %1 мс").arg(timeoutMs));
    }
    Wait(r.delayMs);
    return Judge(r.status, r.body);
}

Answer SendHttp(const QString& address, int timeoutMs, const QByteArray& method,
                const QString& path, const QByteArray& body) {
    QString base = address.trimmed();
    if (!base.contains(QStringLiteral("://")))
        base = QStringLiteral("http://") + base;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    // Strict parsing plus the host and scheme checks reject anything but an http or https URL with
    // a host.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return Failed(RC::PaymentServiceUnavailable,
                      LedgraTr("неверный адрес сервиса: \"%1\"").arg(address));
    // A fresh manager is created for each request; it lives only for this call.
    QNetworkAccessManager nam;
    // A service on this computer is reached directly, whatever proxy the
    // environment names.
    if (QHostAddress(url.host()).isLoopback() || url.host() == QLatin1String("localhost"))
        nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Every method other than GET is sent as POST with the body.
    QNetworkReply* reply = method == "GET" ? nam.get(request) : nam.post(request, body);
    QEventLoop loop;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // The timer aborts the reply instead of quitting the loop. The abort makes the reply emit
    // finished, which quits the loop, and timedOut separates this case from other errors.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished will not emit finished again, so the loop is skipped.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // deleteLater is used instead of delete because the reply is still read below.
    reply->deleteLater();
    if (timedOut)
        return Failed(RC::PaymentServiceTimeout,
                      LedgraTr("%1: нет ответа за %2 мс").arg(url.toString()).arg(timeoutMs));
    // No HTTP status means no HTTP answer arrived, for example a refused connection or an unknown
    // host. This is reported as unavailable, with Qt's own error text.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return Failed(RC::PaymentServiceUnavailable,
                      QStringLiteral("%1: %2").arg(url.toString(), reply->errorString()));
    return Judge(status.toInt(), reply->readAll());
}

// Kopecks of an amount property: positive, whole kopecks.
std::optional<qint64> Kopecks(const QVariant& v) {
    // The raw value counts hundredths of a kopeck: raw 123400 gives 1234 kopecks. Raw 123450 is
    // not a whole number of kopecks and is rejected, as are zero and negative sums.
    const qint64 raw = v.value<Currency>().raw;
    if (raw <= 0 || raw % 100 != 0)
        return std::nullopt;
    return raw / 100;
}

Result BadAmount(const QVariant& v) {
    return {int(RC::PaymentBadAmount),
            LedgraTr("%1: %2 (нужна положительная сумма в целых копейках)")
                .arg(Ledgra::ResultDescription(int(RC::PaymentBadAmount)),
                     v.value<Currency>().ToString())};
}

} // namespace

Answer Send(const QString& address, int timeoutMs, const QByteArray& method, const QString& path,
            const QJsonObject& body) {
    // An empty body object is sent as no body at all, as for GET and for POSTs without parameters.
    const QByteArray json =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Timeouts below 100 are raised to 100, so a 0 or negative property value still allows a short
    // wait.
    timeoutMs = qMax(timeoutMs, 100);
    if (address.trimmed().isEmpty())
        return SendInProcess(timeoutMs, {method, path, json});
    return SendHttp(address, timeoutMs, method, path, json);
}

// Lists the methods Run handles; any other id passed to Run gets VirtualNotSupported.
bool IsPaymentMethod(MethodId id) {
    switch (id) {
    case MethodId::QuentaCreatePayData:
    case MethodId::QuentaCreatePayDataByCode:
    case MethodId::QuentaGetPayStatus:
    case MethodId::QuentaCancel:
    case MethodId::QuentaRefund:
    case MethodId::QuentaCreateCashRegisterCode:
        return true;
    default:
        return false;
    }
}

// Each case checks its inputs before sending anything and sends one request. On success it copies
// fields of the answer into properties. A failed answer is returned with its code and description,
// and only QuentaProcessingResponse has changed.
Result Run(MethodId id, const TIO& io, QString& lastPayment) {
    const QString address = io.get(P::QuentaServerAddress).toString();
    const int timeout = io.get(P::QuentaTimeout).toInt();
    auto send = [&](const QByteArray& method, const QString& path, const QJsonObject& body = {}) {
        Answer a = Send(address, timeout, method, path, body);
        io.put(P::QuentaProcessingResponse, a.raw);
        return a;
    };
    // A payment's state from an answer.
    auto status = [&](const QJsonObject& o) {
        const int s = o.value(QStringLiteral("status")).toInt();
        io.put(P::QuentaPayStatus, s);
        io.put(P::QuentaIsStatusFinal, PaymentService::IsFinal(s));
    };
    // The id is percent-encoded so that a value with slashes or spaces stays one path segment. An
    // empty id means there is no payment.
    auto payment = [&](const QString& which) -> std::optional<QString> {
        if (which.isEmpty())
            return std::nullopt;
        return QStringLiteral("/payments/") + QString::fromLatin1(QUrl::toPercentEncoding(which));
    };
    const QString kNoPayment = LedgraTr("%1: сначала создайте оплату")
                                   .arg(Ledgra::ResultDescription(int(RC::PaymentNotCreated)));

    switch (id) {
    case MethodId::QuentaCreatePayData:
    case MethodId::QuentaCreatePayDataByCode: {
        const QVariant sum = io.get(P::Summ1);
        const auto kopecks = Kopecks(sum);
        if (!kopecks)
            return BadAmount(sum);
        // The amount goes into the JSON as a number of kopecks, and clientPaymentId is a fresh
        // UUID on every call.
        QJsonObject body{{QStringLiteral("amount"), double(*kopecks)},
                         {QStringLiteral("clientPaymentId"),
                          QUuid::createUuid().toString(QUuid::WithoutBraces)}};
        if (id == MethodId::QuentaCreatePayDataByCode) {
            const QString code = io.get(P::QuentaCashRegisterCode).toString().trimmed();
            if (code.isEmpty())
                return {int(RC::BadPropertyValue),
                        LedgraTr("%1: кассовая ссылка не задана")
                            .arg(Ledgra::ResultDescription(int(RC::BadPropertyValue)))};
            body.insert(QStringLiteral("cashRegisterCode"), code);
        }
        const Answer a = send("POST", QStringLiteral("/payments"), body);
        if (a.code != 0)
            return {a.code, a.description};
        const QString server = a.json.value(QStringLiteral("serverPaymentId")).toString();
        if (server.isEmpty())
            return {int(RC::PaymentServiceBadAnswer),
                    LedgraTr("%1: нет идентификатора платежа")
                        .arg(Ledgra::ResultDescription(int(RC::PaymentServiceBadAnswer)))};
        // lastPayment is replaced only once the answer carries a server id, so a failed create
        // leaves the earlier payment as the one that status and cancel act on.
        lastPayment = server;
        io.put(P::QuentaServerPaymentID, server);
        io.put(P::QuentaClientPaymentID,
               a.json.value(QStringLiteral("clientPaymentId")).toString());
        status(a.json); // a new payment: not final, whatever the last one was
        // Only the plain create writes the payload into BarCode; the by-code variant leaves
        // BarCode as it was.
        if (id == MethodId::QuentaCreatePayData)
            io.put(P::BarCode, a.json.value(QStringLiteral("payload")).toString());
        return {};
    }
    case MethodId::QuentaGetPayStatus:
    case MethodId::QuentaCancel: {
        // Status and cancel always act on the object's last created payment, never on the
        // QuentaServerPaymentID property.
        const auto path = payment(lastPayment);
        if (!path)
            return {int(RC::PaymentNotCreated), kNoPayment};
        const Answer a = id == MethodId::QuentaGetPayStatus
                             ? send("GET", *path)
                             : send("POST", *path + QStringLiteral("/cancel"));
        if (a.code != 0)
            return {a.code, a.description};
        status(a.json);
        return {};
    }
    case MethodId::QuentaRefund: {
        // Refund prefers an explicitly given server id and falls back to the last created payment,
        // so an older payment can be refunded.
        QString which = io.get(P::QuentaServerPaymentID).toString().trimmed();
        if (which.isEmpty())
            which = lastPayment;
        const auto path = payment(which);
        if (!path)
            return {int(RC::PaymentNotCreated), kNoPayment};
        // The amount is checked only after a payment is known, so with neither a payment nor a
        // valid sum the error is PaymentNotCreated.
        const QVariant sum = io.get(P::Summ1);
        const auto kopecks = Kopecks(sum);
        if (!kopecks)
            return BadAmount(sum);
        const Answer a = send("POST", *path + QStringLiteral("/refund"),
                              {{QStringLiteral("amount"), double(*kopecks)}});
        if (a.code != 0)
            return {a.code, a.description};
        status(a.json);
        return {};
    }
    case MethodId::QuentaCreateCashRegisterCode: {
        const Answer a = send("POST", QStringLiteral("/cash-register-codes"));
        if (a.code != 0)
            return {a.code, a.description};
        // The new code is written into QuentaCashRegisterCode, where QuentaCreatePayDataByCode
        // reads it.
        const QString code = a.json.value(QStringLiteral("cashRegisterCode")).toString();
        if (code.isEmpty())
            return {int(RC::PaymentServiceBadAnswer),
                    LedgraTr("%1: нет кассовой ссылки")
                        .arg(Ledgra::ResultDescription(int(RC::PaymentServiceBadAnswer)))};
        io.put(P::QuentaCashRegisterCode, code);
        return {};
    }
    default:
        return {int(RC::VirtualNotSupported), {}};
    }
}

} // namespace LedgraPayments

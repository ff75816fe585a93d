#pragma once
// The component's payment manager: the Quenta* methods as requests to the
// payment service. The service is the one at QuentaServerAddress (HTTP with
// JSON), or, with no address set, the simulated service in this process.

#include "driver/LedgraTypes.h"

#include <QJsonObject>
#include <QString>
#include <functional>

namespace LedgraPayments {

struct Result {
    int code = 0;
    QString description; // empty: the code's own text
};

// One request to the service and its answer.
struct Answer {
    int code = 0;
    QString description;
    QJsonObject json; // the answer when code is 0
    QString raw;      // the answer's text, as the service sent it
};
Answer Send(const QString& address, int timeoutMs, const QByteArray& method, const QString& path,
            const QJsonObject& body = {});

// The properties of the calling object.
struct TIO {
    std::function<QVariant(PropertyId)> get;
    std::function<void(PropertyId, const QVariant&)> put;
};
bool IsPaymentMethod(MethodId id);
// Runs a payment method; lastPayment is the object's payment created last,
// which the status and cancel work on.
Result Run(MethodId id, const TIO& io, QString& lastPayment);

} // namespace LedgraPayments

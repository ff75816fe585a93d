/*
 * Simulates a payment service whose whole state (payments, cash-register codes and operator
 * settings) lives in one SQLite file. Every call of TService::Handle or TService::Command opens
 * the file through a TDb, holds its write lock for the call and commits only when a step calls
 * Commit, so refusals change nothing. Handle parses the JSON body, routes the path to Create,
 * Look, Cancel, Refund or NewCode, and attaches the operator's answer faults to the reply.
 * THttpServer listens on its own thread and hands each connection to Serve. Serve reads one
 * request, runs a fresh TService on it and writes the reply, late or never as the fault says.
 */
#include "ledgra/PaymentService.h"

#include "platform/DataPaths.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <future>
#include <optional>
#include <sqlite3.h>

namespace PaymentService {

// PartlyRefunded is not final because the rest can still be refunded; New, Created and InProgress
// still move on when looked at.
bool IsFinal(int status) {
    return status == Status::Paid || status == Status::Error || status == Status::Cancelled ||
           status == Status::Refunded;
}

QString DefaultFile() {
    return Platform::LedgraDataDir() + QStringLiteral("/payments.db");
}

namespace {

// The outcome is stored with each payment when it is created, so a later operator order changes
// only payments created after it. The settings table holds "outcome", "fault" and "delay".
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS payments (id TEXT PRIMARY KEY, client_id TEXT NOT NULL,"
    " amount INTEGER NOT NULL, refunded INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL,"
    " outcome TEXT NOT NULL, code TEXT NOT NULL DEFAULT '', message TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS codes (code TEXT PRIMARY KEY);"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// The largest payment the service takes: 10 million roubles, in kopecks.
constexpr qint64 kMaxAmount = 1'000'000'000;
// Bounds both the header bytes waited for before the blank line and the Content-Length a request
// may announce.
constexpr int kMaxBody = 64 * 1024;
const QString kLinkBase = QStringLiteral("https://qr.sbp.test/");

// How payments end and how the service answers, as the operator ordered.
const QStringList kOutcomes = {QStringLiteral("success"), QStringLiteral("cancel"),
                               QStringLiteral("refuse"), QStringLiteral("expire")};
// The first entry, "normal", is what a missing "fault" setting reads as.
const QStringList kFaults = {QStringLiteral("normal"), QStringLiteral("garbage"),
                             QStringLiteral("slow"), QStringLiteral("silent")};

// One open connection and one transaction per request or command. The destructor commits only
// after Commit() was called and otherwise rolls back, so any return before Commit leaves the file
// as it was.
class TDb {
public:
    explicit TDb(const QString& file) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &FDb,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return;
        // Another process holding the lock (the daemon, the console or a component) is waited for
        // up to 5 seconds before a statement fails.
        sqlite3_busy_timeout(FDb, 5000);
        // BEGIN IMMEDIATE takes the write lock at once, so a row read and then updated in Look,
        // Cancel or Refund cannot change in between. Ok() stays false when either step fails.
        FOk = Exec(kSchema) && Exec("BEGIN IMMEDIATE");
    }
    ~TDb() {
        // Only a transaction that was begun is ended.
        if (FOk)
            Exec(FCommit ? "COMMIT" : "ROLLBACK");
        sqlite3_close_v2(FDb);
    }
    bool Ok() const { return FOk; }
    QString Error() const { return QString::fromUtf8(sqlite3_errmsg(FDb)); }
    void Commit() { FCommit = true; }
    bool Exec(const char* sql) {
        return sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Runs sql with text parameters; the first row's columns as text.
    std::optional<QStringList> Row(const char* sql, const QStringList& params = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(FDb, sql, -1, &st, nullptr) != SQLITE_OK)
            return std::nullopt;
        std::vector<QByteArray> keep;
        // With SQLITE_STATIC the statement keeps pointers into these arrays until
        // sqlite3_finalize, which runs before keep goes out of scope.
        keep.reserve(size_t(params.size())); // bound without a copy: never moved
        for (int i = 0; i < params.size(); ++i) {
            keep.push_back(params[i].toUtf8());
            sqlite3_bind_text(st, i + 1, keep.back().constData(), int(keep.back().size()),
                              SQLITE_STATIC);
        }
        // The result is nullopt both when the statement does not prepare and when it yields no
        // row. An INSERT or UPDATE runs on the first step and returns nullopt too.
        std::optional<QStringList> row;
        if (sqlite3_step(st) == SQLITE_ROW) {
            row.emplace();
            // A NULL column gives a null pointer here and becomes an empty string.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                *row << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        }
        sqlite3_finalize(st);
        return row;
    }
    // The result of a write is dropped, so its caller does not learn whether it took effect.
    void Run(const char* sql, const QStringList& params) { Row(sql, params); }
    QString Setting(const QString& key, const QString& def) {
        const auto r = Row("SELECT value FROM settings WHERE key = ?1", {key});
        return r ? r->value(0) : def;
    }
    void SetSetting(const QString& key, const QString& value) {
        Run("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", {key, value});
    }

private:
    sqlite3* FDb = nullptr;
    bool FOk = false;
    bool FCommit = false;
};

Reply Json(int status, const QJsonObject& o) {
    return {status, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

Reply Refuse(int status, const QString& text) {
    return Json(status, {{QStringLiteral("error"), text}});
}

// The prefix is followed by exactly 12 digits, zero-padded: a random 42 gives "P000000000042". The
// result fits the route's 1 to 32 alphanumeric characters.
QString NewId(const char* prefix) {
    return QString::fromLatin1(prefix) +
           QString::number(QRandomGenerator::global()->generate64() % 1'000'000'000'000ULL)
               .rightJustified(12, QLatin1Char('0'));
}

// A payment's row: id, client_id, amount, refunded, status, outcome, code, message.
constexpr const char* kPaymentRow =
    "SELECT id, client_id, amount, refunded, status, outcome, code, message"
    " FROM payments WHERE id = ?1";

QJsonObject PaymentJson(const QStringList& row) {
    const int status = row[4].toInt();
    QJsonObject o{{QStringLiteral("serverPaymentId"), row[0]},
                  {QStringLiteral("clientPaymentId"), row[1]},
                  {QStringLiteral("amount"), row[2].toLongLong()},
                  {QStringLiteral("refunded"), row[3].toLongLong()},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("final"), IsFinal(status)},
                  {QStringLiteral("payload"),
                   kLinkBase + QStringLiteral("pay/%1?sum=%2&cur=RUB").arg(row[0], row[2])}};
    if (!row[6].isEmpty())
        o.insert(QStringLiteral("cashRegisterCode"), row[6]);
    if (!row[7].isEmpty())
        o.insert(QStringLiteral("message"), row[7]);
    return o;
}

// An amount in kopecks from a request body: a positive whole number.
std::optional<qint64> Amount(const QJsonObject& body) {
    const QJsonValue v = body.value(QStringLiteral("amount"));
    // A string such as "15000" is refused: only a JSON number is taken.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range is checked before the cast, so the cast never sees a value beyond kMaxAmount.
    // 150.5 is refused because qint64(150.5) is 150.
    if (d < 1 || d > double(kMaxAmount) || d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

// Checks the amount and the cash-register code, then stores the payment as New with the operator's
// current outcome ("success" when none was set).
Reply Create(TDb& db, const QJsonObject& body) {
    const auto amount = Amount(body);
    if (!amount)
        return Refuse(400, QStringLiteral("неверная сумма"));
    const QString code = body.value(QStringLiteral("cashRegisterCode")).toString();
    // An empty code means a payment without a cash-register link; a non-empty one must have been
    // made by NewCode.
    if (!code.isEmpty() && !db.Row("SELECT 1 FROM codes WHERE code = ?1", {code}))
        return Refuse(404, QStringLiteral("кассовая ссылка не найдена: %1").arg(code));
    // A client id is cut to 64 characters; a missing one is generated with the "C" prefix.
    QString client = body.value(QStringLiteral("clientPaymentId")).toString().left(64);
    if (client.isEmpty())
        client = NewId("C");
    const QString id = NewId("P");
    db.Run("INSERT INTO payments (id, client_id, amount, status, outcome, code)"
           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
           {id, client, QString::number(*amount), QString::number(Status::New),
            db.Setting(QStringLiteral("outcome"), kOutcomes[0]), code});
    db.Commit();
    // Commit only marks the transaction, which stays open until db goes away, so this read sees
    // the new row with its stored defaults (refunded 0, an empty message).
    return Json(201, PaymentJson(*db.Row(kPaymentRow, {id})));
}

// Each look at a payment moves it on: created in the processing, being paid,
// then its end as the operator ordered when it was created.
Reply Look(TDb& db, const QStringList& row) {
    // The statuses New, Created and InProgress are 1, 2 and 3, so the increment walks them one
    // look at a time. With the outcome "refuse", the third look after creation takes 3 to Error
    // with the bank's message.
    int status = row[4].toInt();
    QString message = row[7];
    if (status == Status::New || status == Status::Created) {
        ++status;
    } else if (status == Status::InProgress) {
        const QString outcome = row[5];
        if (outcome == QLatin1String("cancel")) {
            status = Status::Cancelled;
            message = QStringLiteral("платеж отменен плательщиком");
        } else if (outcome == QLatin1String("refuse")) {
            status = Status::Error;
            message = QStringLiteral("платеж отклонен банком плательщика");
        } else if (outcome == QLatin1String("expire")) {
            status = Status::Error;
            message = QStringLiteral("истекло время ожидания оплаты");
        } else {
            status = Status::Paid;
        }
    }
    // The row is written even when the status has not moved, which is the case for final states
    // and PartlyRefunded.
    db.Run("UPDATE payments SET status = ?2, message = ?3 WHERE id = ?1",
           {row[0], QString::number(status), message});
    db.Commit();
    return Json(200, PaymentJson(*db.Row(kPaymentRow, {row[0]})));
}

Reply Cancel(TDb& db, const QStringList& row) {
    const int status = row[4].toInt();
    // Only a payment that has not reached Paid or another final state can be cancelled; a paid one
    // is refunded instead.
    if (status != Status::New && status != Status::Created && status != Status::InProgress)
        return Refuse(409, QStringLiteral("платеж в состоянии %1 нельзя отменить").arg(status));
    db.Run("UPDATE payments SET status = ?2, message = ?3 WHERE id = ?1",
           {row[0], QString::number(Status::Cancelled), QStringLiteral("платеж отменен кассой")});
    db.Commit();
    return Json(200, PaymentJson(*db.Row(kPaymentRow, {row[0]})));
}

Reply Refund(TDb& db, const QStringList& row, const QJsonObject& body) {
    const int status = row[4].toInt();
    if (status != Status::Paid && status != Status::PartlyRefunded)
        return Refuse(409, QStringLiteral("платеж в состоянии %1 нельзя вернуть").arg(status));
    const auto amount = Amount(body);
    // The amount still refundable is what was paid minus what was refunded before; a missing or
    // bad amount gets the same 400.
    const qint64 left = row[2].toLongLong() - row[3].toLongLong();
    if (!amount || *amount > left)
        return Refuse(400,
                      QStringLiteral("сумма возврата больше остатка платежа (%1 коп.)").arg(left));
    // With an amount of 10000 and 3000 already refunded, refunding 7000 gives 10000 and Refunded,
    // while 2000 gives 5000 and PartlyRefunded. Each refund clears the message.
    const qint64 refunded = row[3].toLongLong() + *amount;
    db.Run("UPDATE payments SET refunded = ?2, status = ?3, message = '' WHERE id = ?1",
           {row[0], QString::number(refunded),
            QString::number(refunded == row[2].toLongLong() ? Status::Refunded
                                                            : Status::PartlyRefunded)});
    db.Commit();
    return Json(200, PaymentJson(*db.Row(kPaymentRow, {row[0]})));
}

Reply NewCode(TDb& db) {
    // The link is the code: the static QR Code carries it, and a payment by
    // the link names it.
    const QString code = kLinkBase + QStringLiteral("code/") + NewId("CR");
    // The code is kept so that Create can check a payment's cashRegisterCode against it.
    db.Run("INSERT INTO codes (code) VALUES (?1)", {code});
    db.Commit();
    return Json(201,
                {{QStringLiteral("cashRegisterCode"), code}, {QStringLiteral("payload"), code}});
}

} // namespace

TService::TService(QString file) : FFile(std::move(file)) {}

Reply TService::Handle(const Request& request) {
    // A TDb opened for each request serialises requests from every process using the file.
    TDb db(FFile);
    if (!db.Ok())
        return Refuse(500, QStringLiteral("хранилище платежей недоступно: %1").arg(db.Error()));
    Reply fault;
    // The fault is read before the request is looked at. In "garbage" mode every request gets a
    // 200 with an HTML body, and nothing is stored.
    const QString mode = db.Setting(QStringLiteral("fault"), kFaults[0]);
    if (mode == QLatin1String("garbage"))
        return {200, QByteArrayLiteral("<html>502 Bad Gateway</html>")};
    if (mode == QLatin1String("silent"))
        fault.silent = true;
    if (mode == QLatin1String("slow"))
        fault.delayMs = db.Setting(QStringLiteral("delay"), QStringLiteral("0")).toInt();

    QJsonObject body;
    // A request without a body, such as a GET, works on an empty object; a body that is present
    // must be a JSON object.
    if (!request.body.isEmpty()) {
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &e);
        if (e.error != QJsonParseError::NoError || !doc.isObject())
            return Refuse(400, QStringLiteral("тело запроса не JSON"));
        body = doc.object();
    }
    // Captures the payment id (1 to 32 letters or digits) and an optional action; any other path,
    // including one with a query string, falls to the 404 below.
    static const QRegularExpression kPayment(
        QStringLiteral("^/payments/([A-Za-z0-9]{1,32})(/cancel|/refund)?$"));
    const bool post = request.method == "POST";
    Reply r;
    if (post && request.path == QLatin1String("/payments")) {
        r = Create(db, body);
    } else if (post && request.path == QLatin1String("/cash-register-codes")) {
        r = NewCode(db);
    } else if (const auto m = kPayment.match(request.path); m.hasMatch()) {
        const auto row = db.Row(kPaymentRow, {m.captured(1)});
        const QString action = m.captured(2);
        if (!row)
            r = Refuse(404, QStringLiteral("платеж не найден: %1").arg(m.captured(1)));
        else if (action.isEmpty() && request.method == "GET")
            r = Look(db, *row);
        else if (post && action == QLatin1String("/cancel"))
            r = Cancel(db, *row);
        else if (post && action == QLatin1String("/refund"))
            r = Refund(db, *row, body);
        else
            r = Refuse(405, QStringLiteral("метод не поддерживается"));
    } else {
        r = Refuse(404, QStringLiteral("нет такого адреса: %1").arg(request.path));
    }
    // The faults are applied after the request was handled, so under "slow" or "silent" the
    // payment has already moved when the answer is late or never comes.
    r.delayMs = fault.delayMs;
    r.silent = fault.silent;
    return r;
}

bool TService::Command(const QString& command, QString* text) {
    const QStringList words = command.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    TDb db(FFile);
    if (!db.Ok()) {
        *text = QStringLiteral("хранилище платежей недоступно: %1").arg(db.Error());
        return false;
    }
    // Outcome orders take no argument, and of the fault orders only "slow" takes one (the delay).
    // So a bare "slow" falls through to the unknown-order answer.
    if (kOutcomes.contains(verb) && words.size() == 1) {
        db.SetSetting(QStringLiteral("outcome"), verb);
    } else if (kFaults.contains(verb) && words.size() == (verb == QLatin1String("slow") ? 2 : 1)) {
        bool ok = true;
        const int ms = verb == QLatin1String("slow") ? words[1].toInt(&ok) : 0;
        // The delay must be a whole number from 0 to 600000 ms; "slow abc" fails toInt and is
        // refused here.
        if (!ok || ms < 0 || ms > 600000) {
            *text = QStringLiteral("неверная задержка: %1").arg(words.value(1));
            return false;
        }
        db.SetSetting(QStringLiteral("fault"), verb);
        // The delay is stored with every fault order, 0 for the others.
        db.SetSetting(QStringLiteral("delay"), QString::number(ms));
    } else if (verb != QLatin1String("state") || words.size() != 1) {
        *text = QStringLiteral("неизвестная команда сервиса оплаты: %1 (%2, %3 или state)")
                    .arg(command, kOutcomes.join(QStringLiteral(", ")),
                         kFaults.join(QStringLiteral(", "))
                             .replace(QStringLiteral("slow"), QStringLiteral("slow МС")));
        return false;
    }
    // The settings are read back in the same transaction after Commit, so the answer shows the
    // values just stored; a bare "state" only reports.
    db.Commit();
    *text = QStringLiteral("исход платежей: %1; ответы: %2")
                .arg(db.Setting(QStringLiteral("outcome"), kOutcomes[0]),
                     db.Setting(QStringLiteral("fault"), kFaults[0]));
    // The delay is reported only while "slow" is in force.
    if (db.Setting(QStringLiteral("fault"), {}) == QLatin1String("slow"))
        *text += QStringLiteral(" %1 мс").arg(db.Setting(QStringLiteral("delay"), {}));
    return true;
}

// ---- HTTP ----

namespace {

// The reason phrase of the status line; any status not listed, such as 500, gets "Error".
QByteArray Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    default:
        return "Error";
    }
}

// One connection: the request read whole, then one answer and close.
void Serve(QTcpSocket* socket, const QString& file) {
    // These are shared between calls of the readyRead handler, which runs once for each chunk that
    // arrives.
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    // The socket deletes itself once the client or the server disconnects.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, answered, file] {
        if (*answered) {
            socket->readAll(); // one request a connection
            return;
        }
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            // Headers not ended within kMaxBody bytes drop the connection without an answer.
            if (buffer->size() > kMaxBody)
                socket->abort();
            return;
        }
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // The request line is split into method and path; the protocol version is not checked.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        qsizetype length = 0;
        // Header names are compared in lower case; mid(15) skips "content-length:", and a later
        // Content-Length overrides an earlier one.
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        if (first.size() < 2 || length < 0 || length > kMaxBody) {
            socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n"
                          "Content-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        // The handler waits until the whole body has arrived: the headers, the 4-byte blank line,
        // then length bytes.
        if (buffer->size() < end + 4 + length)
            return;
        *answered = true;
        Request req{first[0], QString::fromLatin1(first[1]), buffer->mid(end + 4, length)};
        // The request is handled synchronously on the server thread, so other connections wait
        // while it waits for the file's lock.
        const Reply r = TService(file).Handle(req);
        // The connection stays open and further bytes are drained, since answered is already set.
        if (r.silent)
            return; // the client waits until it gives up
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + Reason(r.status) +
                            "\r\nContent-Type: application/json; charset=utf-8\r\n"
                            "Connection: close\r\nContent-Length: " +
                            QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body;
        // The timer has the socket as its context and the pointer is checked again, so a client
        // that disconnects during the delay gets nothing written.
        QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(r.delayMs, socket, [alive, answer] {
            if (!alive)
                return;
            alive->write(answer);
            alive->disconnectFromHost();
        });
    });
}

} // namespace

THttpServer::THttpServer(QString address, int port, QString file)
    : FAddress(std::move(address)), FFile(std::move(file)), FPort(port) {}

THttpServer::~THttpServer() {
    Stop();
}

bool THttpServer::Start(QString* error) {
    // The server is made here but moved to the new thread, so it listens and accepts on that
    // thread's event loop.
    FThread = std::make_unique<QThread>();
    std::promise<QString> listening;
    auto result = listening.get_future();
    auto* server = new QTcpServer;
    server->moveToThread(FThread.get());
    // The server is deleted with the thread's finish, on its own thread.
    QObject::connect(FThread.get(), &QThread::finished, server, &QObject::deleteLater);
    // The lambda refers to listening by reference; Start stays blocked in result.get() until it is
    // set, so the promise outlives the call.
    QObject::connect(FThread.get(), &QThread::started, server, [&, server] {
        if (!server->listen(QHostAddress(FAddress), quint16(FPort))) {
            listening.set_value(server->errorString());
            return;
        }
        // The actual port is kept, so a port of 0 gives the one the system chose through Port().
        // The promise publishes it to the waiting thread.
        FPort = server->serverPort();
        const QString file = FFile;
        QObject::connect(server, &QTcpServer::newConnection, server, [server, file] {
            // Every pending connection is taken in one go, since one newConnection signal can
            // stand for several.
            while (QTcpSocket* s = server->nextPendingConnection())
                Serve(s, file);
        });
        listening.set_value(QString());
    });
    FThread->start();
    // Blocks until the server thread reports the listen result: empty on success, the error text
    // otherwise.
    const QString why = result.get();
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1:%2: %3").arg(FAddress).arg(FPort).arg(why);
        Stop();
        return false;
    }
    return true;
}

// Repeated calls do nothing once the thread is gone; the destructor relies on this after a failed
// Start already stopped it.
void THttpServer::Stop() {
    if (!FThread)
        return;
    FThread->quit();
    FThread->wait();
    FThread.reset();
}

} // namespace PaymentService

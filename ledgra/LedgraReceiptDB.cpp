#include "ledgra/LedgraReceiptDB.h"

#include "driver/ResultCodes.h"
#include "platform/DataPaths.h"
#include "platform/Translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>
#include <qplatformdefs.h>
#include <sqlite3.h>

namespace LedgraReceiptDB {

namespace {

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS receipt_documents ("
                                " number INTEGER PRIMARY KEY,"
                                " session INTEGER NOT NULL,"
                                " doc_type INTEGER NOT NULL,"
                                " time TEXT NOT NULL,"
                                " summ INTEGER NOT NULL,"
                                " fiscal_sign TEXT NOT NULL,"
                                " text TEXT NOT NULL);"
                                "CREATE INDEX IF NOT EXISTS receipt_documents_session"
                                " ON receipt_documents(session, number);";
constexpr int kBusyTimeoutMs = 2000;

Result Fail(RC code, const QString& file, const QString& why = {}) {
    QString text = QStringLiteral("%1: %2").arg(Ledgra::ResultDescription(int(code)), file);
    if (!why.isEmpty())
        text += QStringLiteral(" (%1)").arg(why);
    return {int(code), text};
}

// One open file; closed with the object.
class TDb {
public:
    ~TDb() {
        sqlite3_finalize(FInsert);
        if (FDb)
            sqlite3_close_v2(FDb);
    }
    // Opens an existing file only (create: a missing one is made).
    Result Open(const QString& file, bool create) {
        FFile = file;
        const bool exists = QFileInfo::exists(file);
        if (!exists && !create)
            return Fail(RC::DBFileMissing, file);
        if (!exists && !QDir().mkpath(QFileInfo(file).absolutePath()))
            return Fail(RC::DBFileError, file, LedgraTr("не удается создать папку"));
        const int flags =
            create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
        if (const int rc =
                sqlite3_open_v2(QFile::encodeName(file).constData(), &FDb, flags, nullptr);
            rc != SQLITE_OK)
            return Error(rc);
        sqlite3_busy_timeout(FDb, kBusyTimeoutMs);
        // A file of another kind or a damaged one is found out here: the
        // schema is read before anything is written.
        if (const Result r = Exec("SELECT count(*) FROM sqlite_master"); r.code != 0)
            return r;
        if (exists && !HasTable())
            return Fail(RC::DBFileCorrupt, file, LedgraTr("нет таблицы документов"));
        if (create)
            return Exec(kSchema);
        return {};
    }
    Result Exec(const char* sql) {
        const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? Result{} : Error(rc);
    }
    Result Error(int rc) const {
        const QString why = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString();
        switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Fail(RC::DBFileBusy, FFile);
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return Fail(RC::DBFileCorrupt, FFile);
        default:
            return Fail(RC::DBFileError, FFile, why);
        }
    }
    bool HasTable() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(FDb,
                           "SELECT 1 FROM sqlite_master WHERE type = 'table'"
                           " AND name = 'receipt_documents'",
                           -1, &st, nullptr);
        const bool found = st && sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    }
    sqlite3* Handle() const { return FDb; }
    // The insert of a document, prepared once for the file.
    sqlite3_stmt* Insert() {
        if (!FInsert)
            sqlite3_prepare_v2(FDb,
                               "INSERT OR REPLACE INTO receipt_documents"
                               " (number, session, doc_type, time, summ, fiscal_sign, text)"
                               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                               -1, &FInsert, nullptr);
        return FInsert;
    }

private:
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FInsert = nullptr;
    QString FFile;
};

QString Text(sqlite3_stmt* st, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

// Runs a query of documents with one integer parameter.
Result Query(TDb& db, const char* sql, int value, std::vector<Document>* out) {
    sqlite3_stmt* st = nullptr;
    if (const int rc = sqlite3_prepare_v2(db.Handle(), sql, -1, &st, nullptr); rc != SQLITE_OK)
        return db.Error(rc);
    sqlite3_bind_int(st, 1, value);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Document d;
        d.number = sqlite3_column_int(st, 0);
        d.session = sqlite3_column_int(st, 1);
        d.docType = sqlite3_column_int(st, 2);
        d.time = QDateTime::fromString(Text(st, 3), Qt::ISODate);
        d.summ = sqlite3_column_int64(st, 4);
        d.fiscalSign = Text(st, 5);
        d.text = Text(st, 6);
        out->push_back(std::move(d));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? Result{} : db.Error(rc);
}

constexpr const char* kColumns = "number, session, doc_type, time, summ, fiscal_sign, text";

} // namespace

QString Folder(const QString& given, const QString& setting) {
    if (!given.trimmed().isEmpty())
        return given.trimmed();
    if (!setting.trimmed().isEmpty())
        return setting.trimmed();
    return Platform::LedgraDataDir() + QStringLiteral("/receipts");
}

QString FileOf(const QString& folder, const QString& fnSerial) {
    // The serial number is digits; anything else is kept out of the name.
    QString name;
    for (const QChar c : fnSerial.trimmed())
        name += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    return QDir(folder).filePath(QStringLiteral("receipts_%1.db").arg(name));
}

namespace {

// The file documents are kept in stays open between documents: opening it,
// reading its schema and a rollback journal's syncs cost more than the
// insert. It is opened again when the file at its path is no longer the one
// open (removed or replaced by another program).
class TRecordFile {
public:
    // Runs f on the open file at this path; callers hold Lock().
    template <typename F> Result With(const QString& file, F&& f) {
        if (!FDb || FFile != file || !FMain.Same(file)) {
            Drop();
            if (Result r = Open(file); r.code != 0)
                return r;
        }
        const Result r = f(*FDb);
        // The log is made by the first write; it is known from then on.
        if (r.code == 0 && !FLog.known)
            FLog = TFileId::Of(FFile + QStringLiteral("-wal"));
        return r;
    }
    std::mutex& Lock() { return FLock; }

private:
    struct TFileId {
        bool known = false;
        dev_t dev = 0;
        ino_t ino = 0;
        static TFileId Of(const QString& file) {
            QT_STATBUF st;
            if (QT_STAT(QFile::encodeName(file).constData(), &st) != 0)
                return {};
            return {true, st.st_dev, st.st_ino};
        }
        bool Same(const QString& file) const {
            const TFileId now = Of(file);
            return known && now.known && now.dev == dev && now.ino == ino;
        }
    };

    Result Open(const QString& file) {
        auto db = std::make_unique<TDb>();
        if (Result r = db->Open(file, true); r.code != 0)
            return r;
        // Write-ahead: a document costs one write, and a reader of the file
        // is not stopped by it. A process that dies keeps every document it
        // recorded; like the register's own store, only a power loss may
        // cost the last ones.
        if (Result r = db->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL"); r.code != 0)
            return r;
        FMain = TFileId::Of(file);
        if (!FMain.known)
            return Fail(RC::DBFileError, file);
        FDb = std::move(db);
        FFile = file;
        FLog = TFileId::Of(file + QStringLiteral("-wal"));
        return {};
    }

    // Closes the file. When it is no longer at its path, its log (still
    // there, with pages of the old file) is removed with it: a file put in
    // its place must not take them.
    void Drop() {
        if (!FDb)
            return;
        const bool gone = !FMain.Same(FFile);
        FDb.reset();
        if (gone && FLog.Same(FFile + QStringLiteral("-wal"))) {
            QFile::remove(FFile + QStringLiteral("-wal"));
            QFile::remove(FFile + QStringLiteral("-shm"));
        }
        FLog = {};
        FMain = {};
    }

    std::mutex FLock;
    std::unique_ptr<TDb> FDb;
    QString FFile;
    TFileId FMain, FLog;
};

TRecordFile& RecordFile() {
    static TRecordFile file;
    return file;
}

} // namespace

Result Record(const QString& folder, const QString& fnSerial, const Document& d) {
    TRecordFile& open = RecordFile();
    std::lock_guard l(open.Lock());
    return open.With(FileOf(folder, fnSerial), [&d](TDb& db) -> Result {
        sqlite3_stmt* st = db.Insert();
        if (!st)
            return db.Error(sqlite3_errcode(db.Handle()));
        const QByteArray time = d.time.toString(Qt::ISODate).toUtf8();
        const QByteArray sign = d.fiscalSign.toUtf8();
        const QByteArray text = d.text.toUtf8();
        sqlite3_bind_int(st, 1, d.number);
        sqlite3_bind_int(st, 2, d.session);
        sqlite3_bind_int(st, 3, d.docType);
        sqlite3_bind_text(st, 4, time.constData(), int(time.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 5, d.summ);
        sqlite3_bind_text(st, 6, sign.constData(), int(sign.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 7, text.constData(), int(text.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE ? Result{} : db.Error(rc);
    });
}

Result Find(const QString& folder, const QString& fnSerial, int number, Document* out) {
    TDb db;
    const QString file = FileOf(folder, fnSerial);
    if (Result r = db.Open(file, false); r.code != 0)
        return r;
    std::vector<Document> found;
    const QByteArray sql =
        QByteArray("SELECT ") + kColumns + " FROM receipt_documents WHERE number = ?1";
    if (Result r = Query(db, sql.constData(), number, &found); r.code != 0)
        return r;
    if (found.empty())
        return {int(RC::DBDocumentNotFound),
                QStringLiteral("%1: %2")
                    .arg(Ledgra::ResultDescription(int(RC::DBDocumentNotFound)))
                    .arg(number)};
    *out = std::move(found.front());
    return {};
}

Result Session(const QString& folder, const QString& fnSerial, int session,
               std::vector<Document>* out) {
    TDb db;
    const QString file = FileOf(folder, fnSerial);
    if (Result r = db.Open(file, false); r.code != 0)
        return r;
    out->clear();
    const QByteArray sql = QByteArray("SELECT ") + kColumns +
                           " FROM receipt_documents WHERE session = ?1 ORDER BY number";
    return Query(db, sql.constData(), session, out);
}

} // namespace LedgraReceiptDB

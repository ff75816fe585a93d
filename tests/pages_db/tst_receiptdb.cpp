// The receipt database files: documents kept and found by number and by
// shift, one file a fiscal storage, and a file that is missing, locked by
// another program, damaged or replaced reported as such and left exactly as
// it was.

#include "driver/ResultCodes.h"
#include "ledgra/LedgraReceiptDB.h"
#include "tests/support/TestDataDir.h"

#include <QFile>
#include <QtTest>
#include <sqlite3.h>

namespace DB = LedgraReceiptDB;

namespace {

DB::Document Doc(int number, int session, int type, qint64 summ = 0) {
    DB::Document d;
    d.number = number;
    d.session = session;
    d.docType = type;
    d.time = QDateTime(QDate(2026, 3, 1), QTime(10, number));
    d.summ = summ;
    d.fiscalSign = QString::number(1000 + number);
    d.text = QStringLiteral("КАССОВЫЙ ЧЕК\nФД: %1").arg(number);
    return d;
}

QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestReceiptDB : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { FDir = std::make_unique<TestDataDir>(); }
    void cleanup() { FDir.reset(); }
    void keptAndFound();
    void badFiles_data();
    void badFiles();
    void lockedFile();
    void fileReplaced_data();
    void fileReplaced();
    void folderChoice();

private:
    QString Folder() const { return FDir->File(QStringLiteral("db")); }
    std::unique_ptr<TestDataDir> FDir;
};

void TestReceiptDB::keptAndFound() {
    const QString fn = QStringLiteral("9999078900001234");
    // Out of order, one shift interleaved with another, one number twice.
    for (const DB::Document& d : {Doc(5, 2, 1, 1500000), Doc(2, 1, 102), Doc(3, 1, 3, 250000),
                                  Doc(4, 2, 105), Doc(3, 1, 1, 990000)})
        QCOMPARE(DB::Record(Folder(), fn, d).code, 0);

    DB::Document found;
    QCOMPARE(DB::Find(Folder(), fn, 3, &found).code, 0);
    // The document printed last under a number is the one kept.
    QCOMPARE(found.summ, qint64(990000));
    QCOMPARE(found.docType, 1);
    QCOMPARE(found.time, QDateTime(QDate(2026, 3, 1), QTime(10, 3)));
    QCOMPARE(found.fiscalSign, QStringLiteral("1003"));
    QCOMPARE(found.text, QStringLiteral("КАССОВЫЙ ЧЕК\nФД: 3"));

    const DB::Result none = DB::Find(Folder(), fn, 77, &found);
    QCOMPARE(none.code, int(RC::DBDocumentNotFound));
    QVERIFY2(none.description.contains(QStringLiteral("77")), qPrintable(none.description));

    std::vector<DB::Document> shift;
    QCOMPARE(DB::Session(Folder(), fn, 2, &shift).code, 0);
    QCOMPARE(shift.size(), size_t(2));
    QCOMPARE(shift[0].number, 4);
    QCOMPARE(shift[1].number, 5);
    QCOMPARE(DB::Session(Folder(), fn, 9, &shift).code, 0);
    QVERIFY(shift.empty());

    // Another fiscal storage has a file of its own.
    QCOMPARE(DB::Session(Folder(), QStringLiteral("1111"), 2, &shift).code, int(RC::DBFileMissing));
}

void TestReceiptDB::badFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    QTest::newRow("not a database")
        << QByteArray("receipts, honest\n").repeated(200) << int(RC::DBFileCorrupt);
    // A database, but of something else: no documents table.
    QTest::newRow("another database") << QByteArray() << int(RC::DBFileCorrupt);
}

void TestReceiptDB::badFiles() {
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    const QString fn = QStringLiteral("77");
    const QString file = DB::FileOf(Folder(), fn);
    QVERIFY(QDir().mkpath(Folder()));
    if (content.isEmpty()) {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE other (x); INSERT INTO other VALUES (1);", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QByteArray before = Bytes(file);
    DB::Document d;
    std::vector<DB::Document> shift;
    const DB::Result find = DB::Find(Folder(), fn, 1, &d);
    QCOMPARE(find.code, code);
    QVERIFY2(find.description.contains(file), qPrintable(find.description));
    QCOMPARE(DB::Session(Folder(), fn, 1, &shift).code, code);
    // Keeping a new document does not replace the file either.
    QCOMPARE(DB::Record(Folder(), fn, Doc(1, 1, 1)).code, code);
    QCOMPARE(Bytes(file), before);
}

void TestReceiptDB::lockedFile() {
    const QString fn = QStringLiteral("42");
    QCOMPARE(DB::Record(Folder(), fn, Doc(1, 1, 1)).code, 0);
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(DB::FileOf(Folder(), fn)).constData(), &other),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Another program writing: a new document waits, then is refused as busy;
    // the documents kept can still be read meanwhile.
    QCOMPARE(DB::Record(Folder(), fn, Doc(2, 1, 1)).code, int(RC::DBFileBusy));
    DB::Document d;
    QCOMPARE(DB::Find(Folder(), fn, 1, &d).code, 0);
    QCOMPARE(DB::Find(Folder(), fn, 2, &d).code, int(RC::DBDocumentNotFound));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Free again: the document kept before is still there, the next is kept.
    QCOMPARE(DB::Record(Folder(), fn, Doc(2, 1, 1)).code, 0);
    QCOMPARE(DB::Find(Folder(), fn, 2, &d).code, 0);
}

void TestReceiptDB::fileReplaced_data() {
    QTest::addColumn<bool>("withLog");
    // The user removes the file alone, or the file with its write-ahead log.
    QTest::newRow("file alone") << false;
    QTest::newRow("file and log") << true;
}

void TestReceiptDB::fileReplaced() {
    // The file is kept open between documents; once another program has
    // removed or replaced the file at its path, what is there is read anew
    // and never receives the pages written to the old one.
    QFETCH(bool, withLog);
    const QString fn = QStringLiteral("43");
    const QString file = DB::FileOf(Folder(), fn);
    auto remove = [&] {
        QVERIFY(QFile::remove(file));
        if (withLog)
            for (const QString& f : {file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
                QFile::remove(f);
    };
    QCOMPARE(DB::Record(Folder(), fn, Doc(1, 1, 1)).code, 0);
    remove();
    QCOMPARE(DB::Record(Folder(), fn, Doc(2, 1, 1)).code, 0);
    DB::Document d;
    QCOMPARE(DB::Find(Folder(), fn, 2, &d).code, 0);
    QCOMPARE(DB::Find(Folder(), fn, 1, &d).code, int(RC::DBDocumentNotFound));

    // Replaced by a file of another kind: refused and left as it is.
    remove();
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("not documents\n").repeated(300));
    }
    const QByteArray before = Bytes(file);
    QCOMPARE(DB::Record(Folder(), fn, Doc(3, 1, 1)).code, int(RC::DBFileCorrupt));
    QCOMPARE(DB::Find(Folder(), fn, 2, &d).code, int(RC::DBFileCorrupt));
    QCOMPARE(Bytes(file), before);
}

void TestReceiptDB::folderChoice() {
    QCOMPARE(DB::Folder(QStringLiteral(" /a "), QStringLiteral("/b")), QStringLiteral("/a"));
    QCOMPARE(DB::Folder(QString(), QStringLiteral("/b")), QStringLiteral("/b"));
    QCOMPARE(DB::Folder(QString(), QString()), FDir->File(QStringLiteral("receipts")));
    // A serial number never leads the file out of its folder.
    QCOMPARE(DB::FileOf(QStringLiteral("/d"), QStringLiteral("../x")),
             QStringLiteral("/d/receipts____x.db"));
}

QTEST_GUILESS_MAIN(TestReceiptDB)
#include "tst_receiptdb.moc"

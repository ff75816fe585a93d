// The virtual register's totals: cash and operation registers, wares.

#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRState.h"
#include "vregister/VRStore.h"
#include "vregister/VRTotals.h"
#include "vregister/VirtualRegister.h"

#include <QSet>
#include <QtTest>

namespace {

// Password given to every bench's driver in its constructor, before any method is called on it.
constexpr int kSysAdmin = 30;

// Parses a decimal amount written in the test into a Currency for additions and comparisons.
Currency Money(const char* text) {
    return *Currency::Parse(QString::fromLatin1(text));
}

// The component on the folder's embedded register, and the register's
// database opened beside it, as another module of the register uses it.
struct Bench {
    // Declared before the component and the driver, so the data folder exists before they are
    // built and is destroyed only after both members are gone.
    TestDataDir dir;
    // Shared by the driver and by Profile, which sends service commands to the same component
    // directly.
    std::shared_ptr<TLedgraComponent> comp = std::make_shared<TLedgraComponent>();
    TLedgra drv{comp};

    // The password goes in first, so every later call through drv is made with it.
    Bench() { drv.SetPassword(kSysAdmin); }
    void Profile(const char* name) {
        QString text;
        // QCOMPARE returns only from Profile when the command fails; the calling test goes on and
        // fails on its later checks.
        QCOMPARE(comp->ServiceCommand(QStringLiteral("profile ") + QLatin1String(name), &text), 0);
    }
    // Runs f on the database in one transaction, as a method handler does.
    template <typename F> void InStore(F f) {
        // Opens the same database file the component uses, so values written here are what the
        // driver reads later, and the reverse.
        VRStore s(VR::DefaultRegisterPath());
        // The additions in f become visible only through Commit; a check that fails inside f
        // returns from the lambda only, so the transaction is still committed.
        VRStore::Transaction t(s);
        f(s);
        t.Commit();
    }
    // Selects the register, then reads it through GetOperationReg; returns -1 when that call
    // fails, so a failed read never equals an expected counter value.
    int OperationReg(int reg) {
        drv.SetRegisterNumber(reg);
        return drv.GetOperationReg() == 0 ? drv.ContentsOfOperationRegister() : -1;
    }
};

} // namespace

// Each slot builds its own Bench, so every case starts from a fresh data folder and an untouched
// register.
class TestVRegisterTotals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names();
    void registerNumbers_data();
    void registerNumbers();
    void cashValuesPersist();
    void pairs_data();
    void pairs();
    void batchAsOneByOne_data();
    void batchAsOneByOne();
    void batchOverflowWritesNothing();
    void wares();
    void wareRefusals_data();
    void wareRefusals();
};

void TestVRegisterTotals::names() {
    // Every register has a name of its own.
    QSet<QString> cash;
    for (int r = 0; r < VRTotals::kCashRegs; ++r)
        cash.insert(VRTotals::CashRegName(r));
    // A set drops duplicates, so a size equal to the register count means no two registers share a
    // name.
    QCOMPARE(cash.size(), VRTotals::kCashRegs);
    QVERIFY(!cash.contains(QString()));
    QSet<QString> ex;
    for (int r = VRTotals::kFirstCashRegEx; r <= VRTotals::kLastCashRegEx; ++r)
        ex.insert(VRTotals::CashRegExName(r));
    QCOMPARE(ex.size(), VRTotals::kLastCashRegEx - VRTotals::kFirstCashRegEx + 1);
    QVERIFY(!ex.contains(QString()));
    // Operation register names are checked under both values of capFN, because each call passes
    // that flag and the two lists must each be unique.
    for (bool capFN : {true, false}) {
        QSet<QString> op;
        for (int r = 0; r < VRTotals::kOperationRegs; ++r)
            op.insert(VRTotals::OperationRegName(r, capFN));
        QCOMPARE(op.size(), VRTotals::kOperationRegs);
        QVERIFY(!op.contains(QString()));
    }
    // The programs show exactly these extended registers as counts.
    const QList<int> counts = {4228, 4229, 4230, 4243, 4256, 4269, 4282, 4283, 4285,
                               4287, 4289, 4291, 4292, 4293, 4306, 4319, 4332, 4345,
                               4346, 4348, 4350, 4352, 4354, 4355, 4357, 4359, 4361};
    // Register numbers are collected in ascending order, so comparing with the list checks both
    // which registers count and that none is extra or missing.
    QList<int> named;
    for (int r = VRTotals::kFirstCashRegEx; r <= VRTotals::kLastCashRegEx; ++r)
        if (VRTotals::IsCountRegEx(r))
            named << r;
    QCOMPARE(named, counts);

    // Exact names at the start, the middle and the end of the cash range, plus one extended and
    // one operation register.
    QCOMPARE(VRTotals::CashRegName(0), QStringLiteral("Накопление продаж в 1 отдел в чеке"));
    QCOMPARE(VRTotals::CashRegName(127),
             QStringLiteral("Накопление возврата покупок в 16 отдел в смене"));
    QCOMPARE(VRTotals::CashRegName(241), QStringLiteral("Наличность в кассе"));
    QCOMPARE(VRTotals::CashRegExName(4231), QStringLiteral("Чеки коррекции продаж в смене: итог"));
    QCOMPARE(VRTotals::OperationRegName(186, true),
             QStringLiteral("Сквозной номер документа, старшие 16 бит"));
    // One past the last cash register has no name: an empty string rather than a failure.
    QVERIFY(VRTotals::CashRegName(256).isEmpty());
}

// Each method is probed at both ends of its range and one step outside: cash 0–255, extended
// 4096–4490, operation 0–255; every step outside gives BadParameters.
void TestVRegisterTotals::registerNumbers_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("code");
    const int cash = int(MethodId::GetCashReg), ex = int(MethodId::GetCashRegEx),
              op = int(MethodId::GetOperationReg), bad = int(RC::BadParameters);
    QTest::newRow("cash 0") << cash << 0 << 0;
    QTest::newRow("cash 255") << cash << 255 << 0;
    QTest::newRow("cash -1") << cash << -1 << bad;
    QTest::newRow("cash 256") << cash << 256 << bad;
    // An extended register number passed to the plain cash method is refused, so the two methods
    // do not overlap.
    QTest::newRow("cash 4096 is extended") << cash << 4096 << bad;
    QTest::newRow("extended 4096") << ex << 4096 << 0;
    QTest::newRow("extended 4490") << ex << 4490 << 0;
    QTest::newRow("extended 4095") << ex << 4095 << bad;
    QTest::newRow("extended 4491") << ex << 4491 << bad;
    QTest::newRow("extended 0") << ex << 0 << bad;
    QTest::newRow("operation 0") << op << 0 << 0;
    QTest::newRow("operation 255") << op << 255 << 0;
    QTest::newRow("operation -1") << op << -1 << bad;
    QTest::newRow("operation 256") << op << 256 << bad;
}

void TestVRegisterTotals::registerNumbers() {
    QFETCH(int, method);
    QFETCH(int, reg);
    QFETCH(int, code);
    Bench b;
    b.drv.SetRegisterNumber(reg);
    // Both the value Invoke returns and the driver's stored result code must match, so a method
    // cannot report success one way and failure the other.
    QCOMPARE(b.drv.Object().Invoke(MethodId(method)), code);
    QCOMPARE(b.drv.ResultCode(), code);
    // Names are filled only for a read that succeeded, so a refused read stops here.
    if (code != 0)
        return;
    // The name comes with the value, from the register's own table.
    switch (MethodId(method)) {
    case MethodId::GetCashReg:
        QCOMPARE(b.drv.NameCashReg(), VRTotals::CashRegName(reg));
        break;
    case MethodId::GetCashRegEx:
        QCOMPARE(b.drv.NameCashRegEx(), VRTotals::CashRegExName(reg));
        break;
    // Reached only for GetOperationReg; the bench keeps its starting profile, and the name is
    // compared with the capFN = true table.
    default:
        QCOMPARE(b.drv.NameOperationReg(), VRTotals::OperationRegName(reg, true));
        break;
    }
}

void TestVRegisterTotals::cashValuesPersist() {
    Bench b;
    b.InStore([](VRStore& s) {
        // 123.45 then -23.4499 leave register 241 at 100.0001, which the driver must read back to
        // four decimal places.
        VRTotals::AddCash(s, 241, Money("123.45"));
        VRTotals::AddCash(s, 241, Money("-23.4499"));
        VRTotals::AddCash(s, 4300, Money("7"));
        // Register 0 goes up by 5 and back down to zero, so it must end without a row in the
        // table.
        VRTotals::AddCash(s, 0, Money("5"));
        VRTotals::AddCash(s, 0, Money("-5"));
        // The refused addition throws before writing; the exception is caught here, so the other
        // additions are still committed.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, VRTotals::AddCash(s, 256, Money("1")));
    });
    // The component opens the register only now: it reads what another
    // connection wrote and closed.
    TLedgra& drv = b.drv;
    drv.SetRegisterNumber(241);
    QCOMPARE(drv.GetCashReg(), 0);
    QCOMPARE(drv.ContentsOfCashRegister(), Money("100.0001"));
    QCOMPARE(drv.NameCashReg(), QStringLiteral("Наличность в кассе"));
    drv.SetRegisterNumber(4300);
    QCOMPARE(drv.GetCashRegEx(), 0);
    QCOMPARE(drv.ContentsOfCashRegister(), Money("7"));
    drv.SetRegisterNumber(0);
    QCOMPARE(drv.GetCashReg(), 0);
    // A register with no row reads as a default Currency, the same as zero.
    QCOMPARE(drv.ContentsOfCashRegister(), Currency());
    // Only the registers that are not zero have a row.
    VRStore s(VR::DefaultRegisterPath());
    // Only registers 241 and 4300 remain among the kind 0 rows; register 0 lost its row when it
    // returned to zero.
    QCOMPARE(s.Scalar("SELECT group_concat(reg) FROM totals WHERE kind = 0")->toString(),
             QStringLiteral("241,4300"));
}

void TestVRegisterTotals::pairs_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QList<int>>("lows");
    QTest::addColumn<int>("ordinary");
    // Each row gives the low halves of the 32-bit pairs for its profile (the high half is the next
    // register) and an ordinary 16-bit register that is not part of a pair.
    QTest::newRow("with a fiscal storage") << "default" << QList<int>{185, 196, 198} << 195;
    QTest::newRow("without one") << "no-fn" << QList<int>{185, 195, 197} << 199;
}

void TestVRegisterTotals::pairs() {
    QFETCH(QString, profile);
    QFETCH(QList<int>, lows);
    QFETCH(int, ordinary);
    Bench b;
    b.Profile(profile.toLatin1().constData());
    // Only the "default" profile uses the capFN = true name table, and the names read back are
    // compared with that table.
    const bool capFN = profile == QLatin1String("default");
    b.InStore([&](VRStore& s) {
        for (int low : lows) {
            // 65535 + 2 = 65537 = 1·65536 + 1: the low half holds 1 and the pair's high half holds
            // 1.
            VRTotals::AddOperation(s, low, 65535);
            VRTotals::AddOperation(s, low, 2); // carries into the high half
            // The amount is added to the 32-bit pair as a whole, even though it is addressed to
            // the high register: 65537 + 196612 = 262149 = 4·65536 + 5, so low reads 5 and high
            // reads 4.
            VRTotals::AddOperation(s, low + 1, 65536 * 3 + 4);
        }
        // An ordinary register is a 16-bit counter.
        VRTotals::AddOperation(s, ordinary, 65536 + 9);
        // 0 − 1 wraps to 65535 in a 16-bit counter.
        VRTotals::AddOperation(s, 0, -1);
    });
    for (int low : lows) {
        QCOMPARE(b.OperationReg(low), 5);
        QCOMPARE(b.drv.NameOperationReg(), VRTotals::OperationRegName(low, capFN));
        QVERIFY(b.drv.NameOperationReg().endsWith(QStringLiteral("младшие 16 бит")));
        QCOMPARE(b.OperationReg(low + 1), 4);
        QVERIFY(b.drv.NameOperationReg().endsWith(QStringLiteral("старшие 16 бит")));
        // Counter32 reads the pair as one number, inside its own transaction on the store.
        b.InStore([&](VRStore& s) { QCOMPARE(VRTotals::Counter32(s, low), 4u * 65536 + 5); });
    }
    QCOMPARE(b.OperationReg(ordinary), 9);
    // An ordinary register's name carries no half marker.
    QVERIFY(!b.drv.NameOperationReg().contains(QStringLiteral("16 бит")));
    QCOMPARE(b.OperationReg(0), 65535);
    // A 32-bit counter wraps as a whole.
    b.InStore([&](VRStore& s) {
        // 262149 − 262150 = −1, which wraps to 0xFFFFFFFF in the 32-bit counter, so the high half
        // then reads 65535.
        VRTotals::AddOperation(s, lows[0], -qint64(4u * 65536 + 6));
        QCOMPARE(VRTotals::Counter32(s, lows[0]), 0xFFFFFFFFu);
    });
    QCOMPARE(b.OperationReg(lows[0] + 1), 65535);
}

namespace {

// Additions of a batch: a cash register (true) or an operation register.
struct Addition {
    // Picks which of Batch's two add methods, and which of VRTotals' two one-by-one functions,
    // receive the addition.
    bool cash;
    int reg;
    qint64 amount;
};

// Renders every row as kind/reg=raw value, ordered by kind and register, so two stores can be
// compared as strings and any extra or missing row shows up.
QString TotalsOf(VRStore& s) {
    QStringList rows;
    for (const auto& r : s.Query("SELECT kind, reg, value FROM totals ORDER BY kind, reg"))
        rows << QStringLiteral("%1/%2=%3")
                    .arg(r[0].toInt())
                    .arg(r[1].toInt())
                    .arg(r[2].toLongLong());
    return rows.join(QLatin1Char(' '));
}

// A store of the given profile with a few registers set, in a file of `dir`.
std::unique_ptr<VRStore> StoreWith(const QTemporaryDir& dir, const char* name,
                                   const QString& profile) {
    // Each store lives in its own file inside dir, so the two stores compared later do not share
    // rows.
    auto s = std::make_unique<VRStore>(dir.filePath(QLatin1String(name)));
    s->Set(VRState::Key::kProfile, profile);
    // Three registers are seeded, so the batch starts from non-zero values; 196 starts at 65535,
    // so adding 1 to it carries.
    VRTotals::AddCash(*s, 241, Money("10"));
    VRTotals::AddOperation(*s, 196, 65535);
    VRTotals::AddOperation(*s, 144, 7);
    return s;
}

} // namespace

void TestVRegisterTotals::batchAsOneByOne_data() {
    QTest::addColumn<QString>("profile");
    QTest::newRow("with a fiscal storage") << "default";
    QTest::newRow("without one") << "no-fn";
}

// A batch ends where the same additions one by one end: repeated registers,
// a register back to zero, 16-bit wraps and both halves of 32-bit pairs.
void TestVRegisterTotals::batchAsOneByOne() {
    QFETCH(QString, profile);
    // Raw amounts exercise repeated registers (241, 251), a return to zero (251: +5 −5), a 16-bit
    // wrap (144, 0), carries inside pairs (185/186, 196/197) and an extended register at the top
    // of its range (4490).
    const Addition additions[] = {
        {true, 241, -100000},    {true, 251, 5},      {true, 251, -5},
        {true, 4300, 123456789}, {true, 241, 7},      {false, 196, 1},
        {false, 197, 65536 + 3}, {false, 195, -1},    {false, 144, 65536 * 2 - 8},
        {false, 0, -1},          {false, 185, 65535}, {false, 186, 2},
        {false, 185, 2},         {true, 4490, 1},     {false, 198, 70000},
    };
    QTemporaryDir dir;
    auto one = StoreWith(dir, "one.db", profile);
    auto batch = StoreWith(dir, "batch.db", profile);
    VRTotals::Batch b;
    for (const Addition& a : additions) {
        if (a.cash) {
            // Each addition goes to the one-by-one store at once and into the batch, which writes
            // nothing until Apply.
            VRTotals::AddCash(*one, a.reg, Currency::FromRaw(a.amount));
            b.AddCash(a.reg, Currency::FromRaw(a.amount));
        } else {
            VRTotals::AddOperation(*one, a.reg, a.amount);
            b.AddOperation(a.reg, a.amount);
        }
    }
    b.Apply(*batch);
    // Equal renderings mean the batch left the same rows and values, including rows removed at
    // zero.
    QCOMPARE(TotalsOf(*batch), TotalsOf(*one));
    // Out-of-range numbers are refused as they are added to the batch, not later in Apply.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, b.AddCash(256, Money("1")));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, b.AddOperation(256, 1));
}

// A register past its range refuses the whole batch before anything is written.
void TestVRegisterTotals::batchOverflowWritesNothing() {
    QTemporaryDir dir;
    auto s = StoreWith(dir, "overflow.db", QStringLiteral("default"));
    // One raw unit below the largest qint64, so the first +1 reaches the maximum and the second
    // overflows.
    VRTotals::SetCash(*s, 4300, Currency::FromRaw(std::numeric_limits<qint64>::max() - 1));
    const QString before = TotalsOf(*s);
    VRTotals::Batch b;
    // Additions in range come before the overflowing pair and after it, so nothing at all may be
    // written, not just the overflowing register.
    b.AddCash(241, Money("1"));
    b.AddOperation(196, 1);
    b.AddCash(4300, Currency::FromRaw(1));
    b.AddCash(4300, Currency::FromRaw(1));
    b.AddCash(0, Money("1"));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, b.Apply(*s));
    // The store still renders as it did before Apply, so the batch is all or nothing.
    QCOMPARE(TotalsOf(*s), before);
}

void TestVRegisterTotals::wares() {
    Bench b;
    // Sets every ware field, with Tax2, Tax3 and Tax4 fixed, and returns UpdateWare's result code.
    auto write = [&](int code, int dept, const char* price, const QString& name, int tax1) {
        b.drv.SetWareCode(code);
        b.drv.SetDepartment(dept);
        b.drv.SetPrice(Money(price));
        b.drv.SetStringForPrinting(name);
        b.drv.SetTax1(tax1);
        b.drv.SetTax2(0);
        b.drv.SetTax3(3);
        b.drv.SetTax4(4);
        return b.drv.UpdateWare();
    };
    QCOMPARE(write(17, 3, "12.34", QStringLiteral("Хлеб; белый"), 1), 0);
    QCOMPARE(write(18, 0, "0", QStringLiteral("Вода"), 0), 0);
    QCOMPARE(write(17, 16, "99.5", QStringLiteral("Хлеб ржаной"), 2), 0); // replaces 17

    // Department and name are cleared before reading, so the values compared next can only come
    // from the stored entry.
    b.drv.SetWareCode(17);
    b.drv.SetDepartment(0);
    b.drv.SetStringForPrinting(QString());
    QCOMPARE(b.drv.ReadWare(), 0);
    QCOMPARE(b.drv.Department(), 16);
    QCOMPARE(b.drv.Price(), Money("99.5"));
    QCOMPARE(b.drv.StringForPrinting(), QStringLiteral("Хлеб ржаной"));
    QCOMPARE(b.drv.Tax1(), 2);
    QCOMPARE(b.drv.Tax3(), 3);
    QCOMPARE(b.drv.Tax4(), 4);

    // The ware's money registers: zero until a receipt adds to them.
    QCOMPARE(b.drv.GetWareBaseCashRegs(), 0);
    QCOMPARE(b.drv.RegSaleSession(), Currency());
    b.InStore([](VRStore& s) {
        QVERIFY(VRTotals::AddWareCash(s, 17, VRTotals::SaleRec, Money("1.5")));
        QVERIFY(VRTotals::AddWareCash(s, 17, VRTotals::BuyReturnSession, Money("2")));
        // Adding to a ware that does not exist returns false and writes nothing.
        QVERIFY(!VRTotals::AddWareCash(s, 99, VRTotals::SaleRec, Money("1")));
    });
    // The registers are loaded again, because the additions were written through another
    // connection after the first load.
    QCOMPARE(b.drv.GetWareBaseCashRegs(), 0);
    QCOMPARE(b.drv.RegSaleRec(), Money("1.5"));
    QCOMPARE(b.drv.RegBuyRec(), Currency());
    QCOMPARE(b.drv.RegBuyReturnSession(), Money("2"));

    // Removed, the ware and its registers are gone; a new entry starts at zero.
    QCOMPARE(b.drv.RemoveWare(), 0);
    const int notFound = int(RC::WareNotFound);
    QCOMPARE(b.drv.ReadWare(), notFound);
    QCOMPARE(b.drv.ResultCodeDescription(), Ledgra::ResultText(notFound));
    QCOMPARE(b.drv.RemoveWare(), notFound);
    // Loading the registers of a removed ware is refused with the same code as reading it.
    QCOMPARE(b.drv.GetWareBaseCashRegs(), notFound);
    QCOMPARE(write(17, 1, "1", QStringLiteral("Хлеб"), 0), 0);
    // The re-created ware's registers start at zero; the old amounts went with the removed entry.
    QCOMPARE(b.drv.GetWareBaseCashRegs(), 0);
    QCOMPARE(b.drv.RegSaleRec(), Currency());
    // The other ware was not touched.
    b.drv.SetWareCode(18);
    QCOMPARE(b.drv.ReadWare(), 0);
    QCOMPARE(b.drv.StringForPrinting(), QStringLiteral("Вода"));
}

void TestVRegisterTotals::wareRefusals_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("department");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("tax");
    QTest::addColumn<int>("result");
    const int bad = int(RC::BadParameters);
    // The accepted limits: code 1, department 16, name of 128 characters, tax group 4 and the
    // highest price; the rows below each step one value past one of these.
    QTest::newRow("all at their limits") << 1 << 16 << "10995116277.75" << 128 << 4 << 0;
    QTest::newRow("code 0") << 0 << 1 << "1" << 4 << 0 << bad;
    QTest::newRow("department 17") << 5 << 17 << "1" << 4 << 0 << bad;
    QTest::newRow("department -1") << 5 << -1 << "1" << 4 << 0 << bad;
    QTest::newRow("negative price") << 5 << 1 << "-0.01" << 4 << 0 << bad;
    QTest::newRow("fraction of a kopeck") << 5 << 1 << "1.005" << 4 << 0 << bad;
    // One kopeck above the accepted top price in the first row.
    QTest::newRow("price past five bytes") << 5 << 1 << "10995116277.76" << 4 << 0 << bad;
    QTest::newRow("name of 129") << 5 << 1 << "1" << 129 << 0 << bad;
    QTest::newRow("tax group 5") << 5 << 1 << "1" << 4 << 5 << bad;
}

void TestVRegisterTotals::wareRefusals() {
    QFETCH(int, code);
    QFETCH(int, department);
    QFETCH(QString, price);
    QFETCH(int, nameLength);
    QFETCH(int, tax);
    QFETCH(int, result);
    Bench b;
    b.drv.SetWareCode(code);
    b.drv.SetDepartment(department);
    b.drv.SetPrice(*Currency::Parse(price));
    b.drv.SetStringForPrinting(QString(nameLength, QChar(u'Я')));
    // Only Tax2 carries the tested group; the other tax fields keep whatever the fresh bench
    // starts with.
    b.drv.SetTax2(tax);
    QCOMPARE(b.drv.UpdateWare(), result);
    // A refused entry is not stored, in part or whole.
    QCOMPARE(b.drv.ReadWare(), result == 0 ? 0 : code < 1 ? result : int(RC::WareNotFound));
}

// No window is created, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestVRegisterTotals)
#include "tst_vregister_totals.moc"

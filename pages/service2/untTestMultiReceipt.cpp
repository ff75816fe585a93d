/*
 * Picks each value of a load-test receipt from its parameters. For each value, the apply mode
 * chooses the exact setting, a draw from the run's TTestRandom, or a cycle over receipt number n
 * through GetCycleValue. Choose holds this switch, and each Of function supplies only its draw
 * range. Counts, price and quantity take a plain random flag instead of a mode.
 */
#include "pages/service2/untTestMultiReceipt.h"

#include "platform/Translation.h"

#include <QRandomGenerator>
#include <cmath>
#include <memory>

namespace {
constexpr int kMaxItemText = 128;
constexpr int kReceiptTypes = 3; // a random draw: 1 + 0..2
constexpr int kTaxes = 6;
constexpr int kItemTypes = 7;
constexpr int kRandomReceipts = 100;
constexpr int kRandomOperations = 20;
constexpr double kMaxRandomPrice = 1000;
constexpr double kMaxRandomQuantity = 10;

// Any mode other than random or cycle yields the exact value; the draw is a function, so a random
// number is taken only in random mode.
int Choose(int applyType, int exact, qint64 n, const std::function<int()>& draw) {
    switch (applyType) {
    case atRandom:
        return draw();
    case atCycle:
        return int(GetCycleValue(n, exact));
    default:
        return exact;
    }
}
} // namespace

TTestRandom TTestRandom::Seeded() {
    // Both lambdas share one generator through the shared pointer, so copies of the result draw
    // from one sequence.
    auto g = std::make_shared<QRandomGenerator>(QRandomGenerator::securelySeeded());
    return {[g](int bound) { return bound > 0 ? int(g->bounded(bound)) : 0; },
            [g] { return g->generateDouble(); }};
}

qint64 GetCycleValue(qint64 n, qint64 m) {
    if (m <= 0)
        return m;
    // For m = 3, n = 1, 2, 3, 4, 5 give 1, 2, 3, 1, 2; for n = 5 that is 4 % 3 + 1 = 2.
    return (n - 1) % m + 1;
}

const QList<TItemSign>& ItemSigns() {
    // Built once, on the first call. Codes 28 and 29 are absent, so past code 27 an entry's index
    // is not its code minus one.
    static const QList<TItemSign> list{
        {TrNoop("1. Товар"), 1},
        {TrNoop("2. Подакцизный товар"), 2},
        {TrNoop("3. Работа"), 3},
        {TrNoop("4. Услуга"), 4},
        {TrNoop("5. Ставка азартной игры"), 5},
        {TrNoop("6. Выигрыш азартной игры"), 6},
        {TrNoop("7. Лотерейный билет"), 7},
        {TrNoop("8. Выигрыш лотереи"), 8},
        {TrNoop("9. Предоставление РИД"), 9},
        {TrNoop("10. Платеж"), 10},
        {TrNoop("11. Агентское вознаграждение"), 11},
        {TrNoop("12. Выплата"), 12},
        {TrNoop("13. Иной предмет расчета"), 13},
        {TrNoop("14. Имущественное право"), 14},
        {TrNoop("15. Внереализационный доход"), 15},
        {TrNoop("16. Страховые взносы"), 16},
        {TrNoop("17. Торговый сбор"), 17},
        {TrNoop("18. Курортный сбор"), 18},
        {TrNoop("19. Залог"), 19},
        {TrNoop("20. Расход"), 20},
        {TrNoop("21. Взносы на ОПС ИП"), 21},
        {TrNoop("22. Взносы на ОПС"), 22},
        {TrNoop("23. Взносы на ОМС ИП"), 23},
        {TrNoop("24. Взносы на ОМС"), 24},
        {TrNoop("25. Взносы на ОСС"), 25},
        {TrNoop("26. Платеж казино"), 26},
        {TrNoop("27. Выдача ДС"), 27},
        {TrNoop("30. АТНМ"), 30},
        {TrNoop("31. АТМ"), 31},
        {TrNoop("32. ТНМ"), 32},
        {TrNoop("33. ТМ"), 33},
    };
    return list;
}

int OldCheckType(int receiptType) {
    switch (receiptType) {
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 3;
    default:
        return 0;
    }
}

int ReceiptTypeOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r) {
    // A random draw gives types 1 to 3 only.
    return Choose(p.ReceiptTypeApplyType, p.ReceiptType, n,
                  [&] { return 1 + r.Below(kReceiptTypes); });
}

int DepartmentOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r) {
    return Choose(p.DepartmentApplyType, p.Department, n,
                  [&] { return r.Below(kDepartmentCount); });
}

int TaxOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r) {
    return Choose(p.TaxApplyType, p.Tax, n, [&] { return 1 + r.Below(kTaxes); });
}

int ItemTypeOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r) {
    return Choose(p.ItemTypeApplyType, p.ItemType, n, [&] { return 1 + r.Below(kItemTypes); });
}

int ItemSignOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r) {
    const QList<TItemSign>& list = ItemSigns();
    // An out-of-range index is clamped: with 31 entries, 40 becomes 30, the entry of code 33.
    const int index = qBound(0, p.ItemSignIndex, int(list.size()) - 1);
    switch (p.ItemSignApplyType) {
    case atRandom:
        // A random draw covers the whole list, not just the entries up to the selected one.
        return list[r.Below(int(list.size()))].code;
    case atCycle:
        // Through the entries up to the selected one.
        return list[int(GetCycleValue(n, index + 1)) - 1].code;
    default:
        return list[index].code;
    }
}

int PaymentTypeOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r) {
    return Choose(p.PaymentApplyType, p.PaymentType, n,
                  [&] { return 1 + r.Below(kPaymentTypeCount); });
}

int TaxSystemOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r) {
    switch (p.SNOApplyType) {
    case atRandom:
        // The shift is 0 to 5, so the result is one of 1, 2, 4, 8, 16 or 32.
        return 1 << r.Below(kTaxSystemCount);
    case atCycle:
        // With SNOIndex 2, receipts 1 to 4 give 1, 2, 4, 1.
        return 1 << (GetCycleValue(n, p.SNOIndex + 1) - 1);
    default:
        return 1 << p.SNOIndex;
    }
}

Currency PriceOf(const TTestReceiptParams& p, const TTestRandom& r) {
    if (!p.RandomPrice)
        return p.Price;
    // Roubles with four decimals.
    return Currency::FromRaw(qint64(std::llround((1 + kMaxRandomPrice * r.Fraction()) * 10000)));
}

double QuantityOf(const TTestReceiptParams& p, const TTestRandom& r) {
    // Random quantities run from 1 up to under 11.
    return p.RandomQuantity ? 1 + kMaxRandomQuantity * r.Fraction() : p.Quantity;
}

int ReceiptCountOf(const TTestReceiptParams& p, const TTestRandom& r) {
    // A random count is 1 to 100 receipts; the operation count below takes 1 to 20.
    return p.RandomReceiptCount ? 1 + r.Below(kRandomReceipts) : p.ReceiptCount;
}

int OperationCountOf(const TTestReceiptParams& p, const TTestRandom& r) {
    return p.RandomOperationCount ? 1 + r.Below(kRandomOperations) : p.OperationCount;
}

QString ItemText(const TTestReceiptParams& p, int item) {
    // Item 3 of the name Test gives "3 Test"; the cut to 128 characters comes after the prefix, so
    // a long name loses its end.
    const QString text = p.PositionAddNumber
                             ? QString::number(item) + QLatin1Char(' ') + p.PositionName
                             : p.PositionName;
    return text.left(kMaxItemText);
}

#pragma once
// The load test's parameters and how each receipt's values are chosen: the
// exact value, a random one, or cycled from receipt to receipt.

#include "driver/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// How a value is applied: the mode combos' item index.
enum TApplyType : int { atExact = 0, atRandom = 1, atCycle = 2 };

struct TTestReceiptParams {
    int ReceiptType = 1; // 1..4
    int ReceiptTypeApplyType = atExact;
    int Department = 0; // 0..15
    int DepartmentApplyType = atExact;
    double Quantity = 1;
    bool RandomQuantity = false;
    Currency Price;
    bool RandomPrice = false;
    int OperationCount = 1;
    bool RandomOperationCount = false;
    int ReceiptCount = 1;
    bool RandomReceiptCount = false;
    bool CloseDay = false;
    int DayCount = 1;
    bool UnlimitedDayCount = false;
    int PaymentType = 1; // 1..16
    int PaymentApplyType = atExact;
    int SNOIndex = 0; // 0..5; the tax system is the bit 1 shifted by it
    int SNOApplyType = atExact;
    QString PositionName;
    bool PositionAddNumber = true;
    int Tax = 1; // 1..6
    int TaxApplyType = atExact;
    int ItemType = 1; // 1..7
    int ItemTypeApplyType = atExact;
    int ItemSignIndex = 0; // entry of the payment subject list
    int ItemSignApplyType = atExact;
};

// Counts of a run: 64 bits, so that no long run wraps.
struct TReceiptTestState {
    qint64 DayCount = 0;
    qint64 RecCount = 0;
    QDateTime StartTime;
};

// The source of random numbers of a run (tests give a fixed one).
struct TTestRandom {
    // 0 .. bound - 1.
    std::function<int(int bound)> Below;
    // [0, 1).
    std::function<double()> Fraction;
    // A generator seeded anew.
    static TTestRandom Seeded();
};

// The cycled value of receipt n (from 1) up to m: 1, 2, ..., m, 1, 2, ...
// A value of 0 or less has nothing to cycle through and stays as it is.
qint64 GetCycleValue(qint64 n, qint64 m);

// The payment subjects of the list, in its order: text and code.
struct TItemSign {
    const char* text;
    int code;
};
const QList<TItemSign>& ItemSigns();

inline constexpr int kTaxSystemCount = 6;
inline constexpr int kPaymentTypeCount = 16;
inline constexpr int kDepartmentCount = 16;

// The legacy receipt type a receipt is opened with: 2 -> 2, 3 -> 1, 4 -> 3,
// anything else 0.
int OldCheckType(int receiptType);

// The values of receipt n by their modes.
int ReceiptTypeOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r);
int DepartmentOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r);
int TaxOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r);
int ItemTypeOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r);
int ItemSignOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r);
int PaymentTypeOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r);
// The tax system's bit: a random draw covers each of the six systems alike.
int TaxSystemOf(const TTestReceiptParams& p, qint64 n, const TTestRandom& r);
Currency PriceOf(const TTestReceiptParams& p, const TTestRandom& r);
double QuantityOf(const TTestReceiptParams& p, const TTestRandom& r);
int ReceiptCountOf(const TTestReceiptParams& p, const TTestRandom& r);
int OperationCountOf(const TTestReceiptParams& p, const TTestRandom& r);
// The item's text: "i name" or the name, at most 128 characters.
QString ItemText(const TTestReceiptParams& p, int item);

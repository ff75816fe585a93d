// The older fiscal memory (registers without a fiscal storage): the tax
// inspector's fiscalization, its parameters, the fiscal reports over a range
// of shifts or dates, and the short reports of the journal (ЭКЛЗ).

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRFiscal.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRService.h"
#include "vregister/VRState.h"
#include "vregister/VRTotals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace {

using P = PropertyId;
using namespace VRState;

constexpr int kReportFont = 1;
// The paper time of a line of the full fiscal report.
constexpr qint64 kFullReportLineMs = 200;
constexpr int kShiftSumReg = 247; // the shift's sums of the four kinds
constexpr int kKinds = 4;
// The INN takes up to 12 digits, the RNM up to 14.
constexpr int kMaxDigits = 12;
// Written as the TaxType of the registration document that Fiscalization makes.
constexpr int kGeneralTaxSystem = 1;
// In the order of the sale, purchase, sale_return and purchase_return columns, and of the
// registers from kShiftSumReg on.
constexpr const char* kKindNames[kKinds] = {"ПРОДАЖА", "ПОКУПКА", "ВОЗВРАТ ПРОДАЖ",
                                            "ВОЗВРАТ ПОКУПОК"};

// One row of fm_shifts: the shift number, its closing time and one raw sum per kind.
struct Shift {
    int number = 0;
    QDateTime closed;
    std::array<qint64, kKinds> sums{};
};

// where is pasted into the SQL and its ?n placeholders are bound from args; rows come sorted by
// number, so front() and back() are the lowest and highest shifts, and "1" selects every shift.
std::vector<Shift> Shifts(VRStore& s, const char* where, const std::vector<QVariant>& args) {
    QByteArray sql = "SELECT number, time, sale, purchase, sale_return, purchase_return "
                     "FROM fm_shifts WHERE ";
    sql += where;
    sql += " ORDER BY number";
    std::vector<Shift> out;
    for (const auto& r : s.Query(sql.constData(), args)) {
        Shift sh;
        sh.number = int(r[0].toLongLong());
        // Times are stored as seconds since the epoch.
        sh.closed = QDateTime::fromSecsSinceEpoch(r[1].toLongLong());
        for (int k = 0; k < kKinds; ++k)
            sh.sums[size_t(k)] = r[size_t(2 + k)].toLongLong();
        out.push_back(sh);
    }
    return out;
}

// The number of fiscalizations recorded; 0 means the memory was never fiscalized.
int Registrations(VRStore& s) {
    return int(s.Scalar("SELECT COUNT(*) FROM fm_registrations")->toLongLong());
}

// The tax inspector's password: before the first fiscalization the memory
// holds none and any password is taken.
int CheckTaxPassword(VRContext& c) {
    // Registers with a fiscal storage have no tax inspector's functions.
    if (VRProfile::Current(c.Store).capFN)
        return int(RC::NotSupported);
    // A wrong password locks the register until the right one is entered.
    const bool wrong =
        Registrations(c.Store) > 0 && c.Req.password != c.Store.GetInt(Key::kTaxPassword);
    // The lock is written only when it changes. E.g. after a fiscalization with password 1234, a
    // request with 1111 sets it and fails; the next one with 1234 clears it and passes.
    if (c.Store.GetInt(Key::kTaxLock) != int(wrong))
        c.Store.Set(Key::kTaxLock, int(wrong));
    if (wrong)
        return int(RC::WrongPassword);
    if (c.Returns(P::EnteredTaxPassword))
        c.Out(P::EnteredTaxPassword, c.Req.password);
    return 0;
}

// True for 1 to maxLength digits that are not all zeros: "0012" passes, "000" and "12a" fail.
bool Digits(const QString& text, int maxLength) {
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (QChar ch : text)
        if (!ch.isDigit())
            return false;
    return text.count(QLatin1Char('0')) != text.size();
}

// Dates are answered as the start of their day, the time of day dropped.
QDateTime DayStart(const QDateTime& d) {
    return d.date().startOfDay();
}

int Fiscalization(VRContext& c) {
    // The checks come first, password, then parameters, mode and the fiscalization limit, so a
    // refused call writes nothing.
    if (const int code = CheckTaxPassword(c))
        return code;
    VRStore& s = c.Store;
    const QString rnm = c.InStr(P::RNM).trimmed(), inn = c.InStr(P::INN).trimmed();
    const qint64 password = c.In(P::NewPasswordTI).toLongLong();
    // The RNM may be two digits longer than the INN; the new password must be above zero and fit
    // eight digits.
    if (!Digits(rnm, kMaxDigits + 2) || !Digits(inn, kMaxDigits) || password <= 0 ||
        password > 99999999)
        return int(RC::BadParameters);
    if (Mode(s) != ModeShiftClosed)
        return int(RC::NotInMode);
    // Fiscalizations are numbered from 1 in order: with 2 recorded this one is the third.
    const int number = Registrations(s) + 1;
    if (number > Ledgra::kMaxFmRegistrations)
        return int(RC::NotInMode);
    // The current shift number, stored with the fiscalization and printed on it.
    const int session = int(s.GetInt(Key::kShiftNumber));
    const QDateTime now = c.Now();
    // The fiscal state as a command finds it (set up on first use): the
    // fiscalization opens its fiscal mode.
    VRFiscal::CanMakeDocument(s, now, false);
    s.Exec("INSERT INTO fm_registrations (number, password, rnm, inn, session, time) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
           {number, password, rnm, inn, session, now.toSecsSinceEpoch()});
    // The register's archive holds the fiscalization as its registration,
    // under the general tax system the older registers know: receipts read it.
    VRFiscal::MakeDocument(s, now, Ledgra::FNDocument::Registration,
                           {{QStringLiteral("INN"), inn},
                            {QStringLiteral("KKTRegistrationNumber"), rnm},
                            {QStringLiteral("TaxType"), kGeneralTaxSystem},
                            {QStringLiteral("WorkMode"), 0}});
    s.Set(Key::kFnPending, 0);
    s.Set(Key::kTaxPassword, password);
    s.Set(Key::kRegistrationCount, number);
    s.Set(Key::kRegistrationInn, inn);
    // The memory is fiscal from now on: shifts may be opened.
    s.Set(Key::kFnPhase, Ledgra::FNLifePhase::Fiscal);
    const QStringList lines{QStringLiteral("ФИСКАЛИЗАЦИЯ %1").arg(number),
                            QStringLiteral("РНМ %1").arg(rnm), QStringLiteral("ИНН %1").arg(inn),
                            QStringLiteral("СМЕНА %1").arg(session),
                            now.toString(QStringLiteral("dd.MM.yy hh:mm"))};
    if (const int code = VRPrinter::PrintText(s, now, lines.join(QLatin1Char('\n')), kReportFont,
                                              VRPrinter::Station{}, true))
        return code;
    c.Out(P::RegistrationNumber, number);
    // How many more fiscalizations the memory can take after this one.
    c.Out(P::FreeRegistration, Ledgra::kMaxFmRegistrations - number);
    c.Out(P::SessionNumber, session);
    c.Out(P::Date, DayStart(now));
    return 0;
}

int GetFiscalizationParameters(VRContext& c) {
    if (const int code = CheckTaxPassword(c))
        return code;
    const auto rows = c.Store.Query("SELECT password, rnm, inn, session, time FROM "
                                    "fm_registrations WHERE number = ?1",
                                    {c.InInt(P::RegistrationNumber)});
    // An unknown registration number answers NoData.
    if (rows.empty())
        return int(RC::NoData);
    const auto& r = rows[0];
    c.Out(P::NewPasswordTI, int(r[0].toLongLong()));
    c.Out(P::RNM, r[1].toString());
    c.Out(P::INN, r[2].toString());
    c.Out(P::SessionNumber, int(r[3].toLongLong()));
    c.Out(P::Date, DayStart(QDateTime::fromSecsSinceEpoch(r[4].toLongLong())));
    return 0;
}

// Needs a non-empty list; every caller answers NoData for an empty one before calling.
void OutRange(VRContext& c, const std::vector<Shift>& shifts) {
    c.Out(P::FirstSessionNumber, shifts.front().number);
    c.Out(P::LastSessionNumber, shifts.back().number);
    c.Out(P::FirstSessionDate, DayStart(shifts.front().closed));
    c.Out(P::LastSessionDate, DayStart(shifts.back().closed));
}

int GetRangeDatesAndSessions(VRContext& c) {
    if (const int code = CheckTaxPassword(c))
        return code;
    const auto shifts = Shifts(c.Store, "1", {});
    if (shifts.empty())
        return int(RC::NoData);
    OutRange(c, shifts);
    return 0;
}

// The shifts of a range of numbers, or of dates (whole days).
std::vector<Shift> BySessions(VRContext& c) {
    // Both numbers are inclusive; a first number above the last selects nothing, and the reports
    // answer NoData.
    return Shifts(c.Store, "number BETWEEN ?1 AND ?2",
                  {c.InInt(P::FirstSessionNumber), c.InInt(P::LastSessionNumber)});
}

std::vector<Shift> ByDates(VRContext& c) {
    const QDate first = c.In(P::FirstSessionDate).toDateTime().date();
    const QDate last = c.In(P::LastSessionDate).toDateTime().date();
    // An unreadable date selects no shifts, so the report answers NoData.
    if (!first.isValid() || !last.isValid())
        return {};
    // Whole days: from the first day's midnight up to, not including, the midnight after the last;
    // first = last selects the shifts closed on that one day.
    return Shifts(
        c.Store, "time >= ?1 AND time < ?2",
        {first.startOfDay().toSecsSinceEpoch(), last.addDays(1).startOfDay().toSecsSinceEpoch()});
}

QString Amount(qint64 raw) {
    // Sums are kept in ten-thousandths and shown with two decimals: 1234500 becomes "123.45".
    return QString::number(double(raw) / 10000.0, 'f', 2);
}

// Adds each kind's sums over all the shifts.
std::array<qint64, kKinds> Sum(const std::vector<Shift>& shifts) {
    std::array<qint64, kKinds> total{};
    for (const Shift& sh : shifts)
        for (int k = 0; k < kKinds; ++k)
            total[size_t(k)] += sh.sums[size_t(k)];
    return total;
}

int FiscalReport(VRContext& c, const std::vector<Shift>& shifts) {
    if (const int code = CheckTaxPassword(c))
        return code;
    // Unlike the short reports, the printed ones need a fiscalized memory.
    if (Registrations(c.Store) == 0)
        return int(RC::NotFiscalized);
    if (shifts.empty())
        return int(RC::NoData);
    // ReportType true asks for the full report.
    const bool full = c.InBool(P::ReportType);
    QStringList lines{
        full ? QStringLiteral("ПОЛНЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ")
             : QStringLiteral("КРАТКИЙ ФИСКАЛЬНЫЙ ОТЧЕТ"),
        QStringLiteral("СМЕНЫ %1-%2").arg(shifts.front().number).arg(shifts.back().number)};
    // The full report lists each shift with its sale sum only; both kinds then end with the four
    // totals.
    if (full)
        for (const Shift& sh : shifts)
            lines << QStringLiteral("СМЕНА %1 %2 %3")
                         .arg(sh.number)
                         .arg(sh.closed.toString(QStringLiteral("dd.MM.yy")))
                         .arg(Amount(sh.sums[0]));
    const auto total = Sum(shifts);
    for (int k = 0; k < kKinds; ++k)
        lines << QStringLiteral("%1 =%2").arg(QString::fromUtf8(kKindNames[k]),
                                              Amount(total[size_t(k)]));
    if (full) {
        // A line at a time, as the paper moves: the rest follows the clock.
        c.Store.Set(
            Key::kFullReport,
            QString::fromUtf8(
                QJsonDocument(QJsonObject{
                                  {QStringLiteral("start"), c.Now().toMSecsSinceEpoch()},
                                  {QStringLiteral("printed"), 0},
                                  {QStringLiteral("lines"), QJsonArray::fromStringList(lines)},
                              })
                    .toJson(QJsonDocument::Compact)));
        // The first line is due at once (elapsed 0 gives one line), so a printer failure shows
        // now; the report is then dropped, not left in print.
        if (const int code = VRService::AdvanceFullReport(c.Store, c.Now())) {
            c.Store.Set(Key::kFullReport, QString());
            return code;
        }
    } else if (const int code =
                   VRPrinter::PrintText(c.Store, c.Now(), lines.join(QLatin1Char('\n')),
                                        kReportFont, VRPrinter::Station{}, true)) {
        return code;
    }
    // The answer carries the first and last shifts, whichever way they were selected.
    OutRange(c, shifts);
    return 0;
}

int FiscalReportForDatesRange(VRContext& c) {
    return FiscalReport(c, ByDates(c));
}

int FiscalReportForSessionRange(VRContext& c) {
    return FiscalReport(c, BySessions(c));
}

int InterruptFullReport(VRContext& c) {
    if (const int code = CheckTaxPassword(c))
        return code;
    // What was due is on the paper first; with nothing left in print there
    // is nothing to interrupt.
    VRService::AdvanceFullReport(c.Store, c.Now());
    // If the catch-up printed the last line, the report is over and there is nothing to interrupt.
    if (c.Store.GetStr(Key::kFullReport).isEmpty())
        return int(RC::NotInMode);
    // Cleared before the notice prints, so the report ends whatever that print returns.
    c.Store.Set(Key::kFullReport, QString());
    return VRPrinter::PrintText(c.Store, c.Now(), QStringLiteral("ОТЧЕТ ПРЕРВАН"), kReportFont,
                                VRPrinter::Station{}, true);
}

int PrintOperationalTaxReport(VRContext& c) {
    if (const int code = CheckTaxPassword(c))
        return code;
    if (Registrations(c.Store) == 0)
        return int(RC::NotFiscalized);
    QStringList lines{QStringLiteral("ОПЕРАТИВНЫЙ ОТЧЕТ НИ"),
                      QStringLiteral("ИНН %1").arg(c.Store.GetStr(Key::kRegistrationInn)),
                      QStringLiteral("СМЕНА %1").arg(c.Store.GetInt(Key::kShiftNumber))};
    // The current shift's four sums, from the registers kShiftSumReg to kShiftSumReg + 3, not from
    // the fiscal memory.
    for (int k = 0; k < kKinds; ++k)
        lines << QStringLiteral("%1 =%2").arg(
            QString::fromUtf8(kKindNames[k]),
            Amount(VRTotals::Cash(c.Store, kShiftSumReg + k).raw));
    return VRPrinter::PrintText(c.Store, c.Now(), lines.join(QLatin1Char('\n')), kReportFont,
                                VRPrinter::Station{}, true);
}

// Answers the range and the per-kind totals without printing, and without the fiscalization check
// the printed reports make.
int ShortReport(VRContext& c, const std::vector<Shift>& shifts) {
    if (const int code = CheckTaxPassword(c))
        return code;
    if (shifts.empty())
        return int(RC::NoData);
    OutRange(c, shifts);
    const auto total = Sum(shifts);
    const P sums[kKinds] = {P::Summ1, P::Summ2, P::Summ3, P::Summ4};
    for (int k = 0; k < kKinds; ++k)
        c.Out(sums[k], QVariant::fromValue(Currency::FromRaw(total[size_t(k)])));
    return 0;
}

int GetShortReportInSessionRange(VRContext& c) {
    return ShortReport(c, BySessions(c));
}

int GetShortReportInDatesRange(VRContext& c) {
    return ShortReport(c, ByDates(c));
}

int ReadEKLZActivizationParams(VRContext& c) {
    if (const int code = CheckTaxPassword(c))
        return code;
    // The number also ends the journal number, two digits with a leading zero: registration 3
    // gives "03" after the last eight characters of the serial.
    const int number = c.InInt(P::RegistrationNumber);
    const auto rows =
        c.Store.Query("SELECT session, time FROM fm_registrations WHERE number = ?1", {number});
    if (rows.empty())
        return int(RC::NoData);
    c.Out(P::Date, DayStart(QDateTime::fromSecsSinceEpoch(rows[0][1].toLongLong())));
    c.Out(P::SessionNumber, int(rows[0][0].toLongLong()));
    // The journal's registration number: the register's serial and the activation.
    c.Out(P::EKLZNumber, QStringLiteral("%1%2")
                             .arg(SerialNumber(c.Store).right(8))
                             .arg(number, 2, 10, QLatin1Char('0')));
    return 0;
}

} // namespace

namespace VRService {

// The ten methods checked with the tax inspector's password; they are also the ones a locked
// register still answers.
bool TaxMethod(MethodId id) {
    switch (id) {
    case MethodId::Fiscalization:
    case MethodId::GetFiscalizationParameters:
    case MethodId::GetRangeDatesAndSessions:
    case MethodId::FiscalReportForDatesRange:
    case MethodId::FiscalReportForSessionRange:
    case MethodId::InterruptFullReport:
    case MethodId::PrintOperationalTaxReport:
    case MethodId::GetShortReportInSessionRange:
    case MethodId::GetShortReportInDatesRange:
    case MethodId::ReadEKLZActivizationParams:
        return true;
    default:
        return false;
    }
}

namespace {
// Both keys in one query; a key with no row leaves its flag false.
TaxState ReadTaxStateOnce(VRStore& s) {
    TaxState t;
    for (const auto& row : s.Query("SELECT key, value FROM state WHERE key IN (?1, ?2)",
                                   {QString(Key::kFullReport), QString(Key::kTaxLock)})) {
        if (row[0].toString() == Key::kFullReport)
            t.reportInPrint = !row[1].toString().isEmpty();
        else
            t.locked = row[1].toLongLong() != 0;
    }
    return t;
}
} // namespace

TaxState ReadTaxState(VRStore& s) {
    TaxState t = ReadTaxStateOnce(s);
    // A full report in print moves on with the clock first; paper run out
    // holds it where it is.
    if (t.reportInPrint) {
        // The advance may print the last due lines and clear the report, so the state is read
        // again; if printing fails the report stays in print.
        AdvanceFullReport(s, VR::Now(s));
        t = ReadTaxStateOnce(s);
    }
    return t;
}

// Status methods skip ReadTaxState, so they neither advance a report in print nor are held up by
// it.
int Refusal(VRStore& s, MethodId id) {
    // The status always answers, and reads the state itself.
    if (id == MethodId::GetECRStatus || id == MethodId::GetShortECRStatus ||
        id == MethodId::GetDeviceMetrics)
        return 0;
    const TaxState t = ReadTaxState(s);
    // A report in print is checked before the lock: while it prints, even tax methods other than
    // the interrupt answer Printing.
    if (t.reportInPrint && id != MethodId::InterruptFullReport)
        return int(RC::Printing);
    if (t.locked && !TaxMethod(id))
        return int(RC::NotInMode);
    return 0;
}

int AdvanceFullReport(VRStore& s, const QDateTime& now) {
    const QString state = s.GetStr(Key::kFullReport);
    if (state.isEmpty())
        return 0;
    const QJsonObject o = QJsonDocument::fromJson(state.toUtf8()).object();
    const QJsonArray lines = o.value(QStringLiteral("lines")).toArray();
    const qint64 printed = o.value(QStringLiteral("printed")).toInteger();
    const qint64 elapsed = now.toMSecsSinceEpoch() - o.value(QStringLiteral("start")).toInteger();
    const qint64 due = qBound<qint64>(printed, elapsed / kFullReportLineMs + 1, lines.size());
    if (due > printed) {
        QStringList text;
        for (qint64 i = printed; i < due; ++i)
            text << lines[i].toString();
        // On a printer error nothing is stored, so the same lines are due again on the next call.
        if (const int code = VRPrinter::PrintText(s, now, text.join(QLatin1Char('\n')), kReportFont,
                                                  VRPrinter::Station{}, true))
            return code;
    }
    // Once every line is out the state is cleared, which ends the report in print.
    if (due >= lines.size()) {
        s.Set(Key::kFullReport, QString());
    } else if (due > printed) {
        QJsonObject next = o;
        next[QStringLiteral("printed")] = due;
        s.Set(Key::kFullReport,
              QString::fromUtf8(QJsonDocument(next).toJson(QJsonDocument::Compact)));
    }
    return 0;
}

void RecordShift(VRStore& s, int number, const QDateTime& closed) {
    // Only registers without a fiscal storage keep this memory.
    if (VRProfile::Current(s).capFN)
        return;
    std::vector<QVariant> args{number, closed.toSecsSinceEpoch()};
    // Reads the shift registers as they stand at the call, so the sums belong to the shift only
    // while the registers still hold its totals.
    for (int k = 0; k < kKinds; ++k)
        args.emplace_back(VRTotals::Cash(s, kShiftSumReg + k).raw);
    // Recording a shift number again replaces its row.
    s.Exec("INSERT OR REPLACE INTO fm_shifts (number, time, sale, purchase, sale_return, "
           "purchase_return) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
           args);
}

} // namespace VRService

namespace VRServiceTax {

// Called from VRService::AddHandlers, after the service handlers.
void AddHandlers(VRHandlerTable& t) {
    t[MethodId::Fiscalization] = Fiscalization;
    t[MethodId::GetFiscalizationParameters] = GetFiscalizationParameters;
    t[MethodId::GetRangeDatesAndSessions] = GetRangeDatesAndSessions;
    t[MethodId::FiscalReportForDatesRange] = FiscalReportForDatesRange;
    t[MethodId::FiscalReportForSessionRange] = FiscalReportForSessionRange;
    t[MethodId::InterruptFullReport] = InterruptFullReport;
    t[MethodId::PrintOperationalTaxReport] = PrintOperationalTaxReport;
    t[MethodId::GetShortReportInSessionRange] = GetShortReportInSessionRange;
    t[MethodId::GetShortReportInDatesRange] = GetShortReportInDatesRange;
    t[MethodId::ReadEKLZActivizationParams] = ReadEKLZActivizationParams;
}

} // namespace VRServiceTax

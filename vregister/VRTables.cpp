// The device tables of the virtual register: the table commands, reading,
// writing and restoring the defaults; the tables themselves are in
// VRTableSchema.cpp. Cells are stored under their logical table number, so a
// cell keeps its meaning whichever number the profile shows it under.
//
// Result codes, as a register answers them:
// * a table number of 0 or past the last table: RC::NoSuchTable;
// * a row or field outside the table: RC::BadParameters, a bad command argument;
// * a value outside the field's range, a text longer than the field, or a text
//   that is not a number for a number field: RC::BadParameters as well; the
//   register checks the value like any other argument of the command.

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRState.h"
#include "vregister/VRTableSchema.h"

#include <QDateTime>

#include <array>

namespace {

using P = PropertyId;

// The value of a cell: a number field's number, or a text field's text.
struct Value {
    qint64 number = 0;
    QString text;
};

namespace DeviceTable = Ledgra::DeviceTable;
namespace NetworkField = Ledgra::NetworkField;

qint64 DhcpState(VRStore& s, qint64 stored);

Value Stored(VRStore& s, int table, int row, const VRFieldDef& f) {
    const auto v =
        s.Scalar("SELECT value FROM table_values WHERE tbl = ?1 AND row = ?2 AND field = ?3",
                 {table, row, f.number});
    const QString def = VRTableSchema::DefaultText(table, row, f);
    if (f.isString)
        return {0, v ? v->toString() : def};
    const qint64 n = v ? v->toLongLong() : def.toLongLong();
    if (table == DeviceTable::Network && row == 1 && f.number == NetworkField::DhcpState)
        return {DhcpState(s, n), {}};
    return {n, {}};
}

qint64 DhcpState(VRStore& s, qint64 stored) {
    if (VRTables::ReadInt(s, DeviceTable::Network, 1, NetworkField::AddressMode) !=
        NetworkField::kAddressDhcp)
        return stored;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 since = s.GetInt(VRState::Key::kDhcpSince);
    if (since <= 0) {
        // The first look at the register: it has just been switched on.
        since = now;
        s.Set(VRState::Key::kDhcpSince, since);
    }
    return now - since >= VRTables::kDhcpDelayMs ? VRTables::kDhcpObtained : 0;
}

int Check(int table, int row, int field, const VRFieldDef** out) {
    const VRTableDef* t = VRTableSchema::Table(table);
    if (!t)
        return int(RC::NoSuchTable);
    if (row < 1 || row > t->rows || field < 1 || field > int(t->fields.size()))
        return int(RC::BadParameters);
    *out = &t->fields[size_t(field - 1)];
    return 0;
}

int Put(VRStore& s, int table, int row, const VRFieldDef& f, const Value& v) {
    QVariant stored;
    if (f.isString) {
        // One byte a character in the register's code page.
        if (v.text.size() > f.size)
            return int(RC::BadParameters);
        stored = v.text;
    } else {
        if (v.number < f.min || v.number > f.max)
            return int(RC::BadParameters);
        stored = v.number;
    }
    s.Exec("INSERT INTO table_values (tbl, row, field, value) VALUES (?1, ?2, ?3, ?4) "
           "ON CONFLICT(tbl, row, field) DO UPDATE SET value = excluded.value",
           {table, row, f.number, stored});
    // DHCP switched on (or its setting applied again): a new lease.
    if (table == DeviceTable::Network && row == 1 && f.number == NetworkField::AddressMode &&
        v.number == NetworkField::kAddressDhcp)
        VRTables::RestartDhcp(s);
    return 0;
}

std::optional<qint64> ParseNumber(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// MIN/MAX and the integer value travel as 32-bit integers: a four-byte field
// above 2^31 - 1 goes as its bit pattern (a program shows it unsigned).
int Wire(qint64 v) {
    return int(quint32(quint64(v)));
}

// The cell a request names, through the profile's table numbers.
struct Target {
    int table = 0; // logical
    const VRTableDef* def = nullptr;
    const VRFieldDef* field = nullptr;
    int row = 0;
};

int Locate(VRContext& c, bool withRow, Target& t) {
    const VRProfileInfo& prof = VRProfile::Current(c.Store);
    t.table = VRTableSchema::Logical(prof, c.InInt(P::TableNumber));
    t.def = VRTableSchema::Table(t.table);
    if (!t.def)
        return int(RC::NoSuchTable);
    t.row = withRow ? c.InInt(P::RowNumber) : 1;
    return Check(t.table, t.row, c.InInt(P::FieldNumber), &t.field);
}

void OutStruct(VRContext& c, const VRFieldDef& f) {
    c.Out(P::FieldName, f.name);
    c.Out(P::FieldType, f.isString);
    c.Out(P::FieldSize, f.size);
    c.Out(P::MINValueOfField, f.isString ? 0 : Wire(f.min));
    c.Out(P::MAXValueOfField, f.isString ? 0 : Wire(f.max));
}

void OutValue(VRContext& c, const Target& t) {
    const Value v = Stored(c.Store, t.table, t.row, *t.field);
    c.Out(P::ValueOfFieldInteger, t.field->isString ? 0 : Wire(v.number));
    c.Out(P::ValueOfFieldString, t.field->isString ? v.text : QString::number(v.number));
}

int GetTableStruct(VRContext& c) {
    const VRTableDef* t = VRTableSchema::Table(
        VRTableSchema::Logical(VRProfile::Current(c.Store), c.InInt(P::TableNumber)));
    if (!t)
        return int(RC::NoSuchTable);
    c.Out(P::TableName, t->name);
    c.Out(P::RowNumber, t->rows);
    c.Out(P::FieldNumber, int(t->fields.size()));
    return 0;
}

int GetFieldStruct(VRContext& c) {
    Target t;
    if (const int code = Locate(c, false, t))
        return code;
    OutStruct(c, *t.field);
    return 0;
}

int ReadTable(VRContext& c) {
    Target t;
    if (const int code = Locate(c, true, t))
        return code;
    OutStruct(c, *t.field);
    OutValue(c, t);
    return 0;
}

int WriteTable(VRContext& c) {
    Target t;
    if (const int code = Locate(c, true, t))
        return code;
    // The field's type picks which of the two values is written. A request
    // that carries only the other one is taken as text: a number field
    // reads the text as a decimal number, a text field gets the number's text.
    const bool hasInt = c.Has(P::ValueOfFieldInteger);
    const bool hasStr = c.Has(P::ValueOfFieldString);
    Value v;
    if (t.field->isString) {
        v.text = hasStr || !hasInt ? c.InStr(P::ValueOfFieldString)
                                   : QString::number(c.InInt(P::ValueOfFieldInteger));
    } else if (hasInt || !hasStr) {
        const int wire = c.InInt(P::ValueOfFieldInteger);
        // A four-byte field takes the integer's bit pattern, as it was read.
        v.number = t.field->size >= 4 ? qint64(quint32(wire)) : wire;
    } else {
        const auto n = ParseNumber(c.InStr(P::ValueOfFieldString));
        if (!n)
            return int(RC::BadParameters);
        v.number = *n;
    }
    if (const int code = Put(c.Store, t.table, t.row, *t.field, v))
        return code;
    OutStruct(c, *t.field);
    OutValue(c, t);
    return 0;
}

int InitTable(VRContext& c) {
    // Settings are not reset under an open shift: its documents were made with them.
    const int mode = VRState::Mode(c.Store);
    if (mode == VRState::ModeShiftOpen || mode == VRState::ModeShiftOver24h ||
        mode == VRState::ModeDocumentOpen)
        return int(RC::ShiftOpen);
    VRTables::Reset(c.Store);
    return 0;
}

} // namespace

namespace VRTables {

qint64 ReadInt(VRStore& s, int table, int row, int field) {
    const VRFieldDef* f = nullptr;
    if (Check(table, row, field, &f) != 0 || f->isString)
        return 0;
    return Stored(s, table, row, *f).number;
}

QString ReadStr(VRStore& s, int table, int row, int field) {
    const VRFieldDef* f = nullptr;
    if (Check(table, row, field, &f) != 0)
        return {};
    const Value v = Stored(s, table, row, *f);
    return f->isString ? v.text : QString::number(v.number);
}

int WriteInt(VRStore& s, int table, int row, int field, qint64 value) {
    const VRFieldDef* f = nullptr;
    if (const int code = Check(table, row, field, &f))
        return code;
    return Put(s, table, row, *f,
               f->isString ? Value{0, QString::number(value)} : Value{value, {}});
}

int WriteStr(VRStore& s, int table, int row, int field, const QString& value) {
    const VRFieldDef* f = nullptr;
    if (const int code = Check(table, row, field, &f))
        return code;
    if (f->isString)
        return Put(s, table, row, *f, Value{0, value});
    const auto n = ParseNumber(value);
    return n ? Put(s, table, row, *f, Value{*n, {}}) : int(RC::BadParameters);
}

void Reset(VRStore& s) {
    s.Exec("DELETE FROM table_values");
}

void RestartDhcp(VRStore& s) {
    s.Set(VRState::Key::kDhcpSince, QDateTime::currentMSecsSinceEpoch());
}

void SetNetworkLink(VRStore& s, const std::array<int, 4>& address, int tcpPort) {
    RestartDhcp(s);
    if (ReadInt(s, DeviceTable::Network, 1, NetworkField::AddressMode) ==
        NetworkField::kAddressDhcp)
        for (int i = 0; i < 4; ++i)
            WriteInt(s, DeviceTable::Network, 1, NetworkField::Address + i, address[size_t(i)]);
    if (tcpPort > 0)
        WriteInt(s, DeviceTable::Link, 1, Ledgra::LinkField::TcpPort, tcpPort);
}

void AddHandlers(VRHandlerTable& t) {
    t[MethodId::GetTableStruct] = GetTableStruct;
    t[MethodId::GetFieldStruct] = GetFieldStruct;
    t[MethodId::ReadTable] = ReadTable;
    t[MethodId::WriteTable] = WriteTable;
    t[MethodId::InitTable] = InitTable;
}

} // namespace VRTables

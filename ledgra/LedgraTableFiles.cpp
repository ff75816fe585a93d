/*
 * Moves the register's settings tables to and from a UTF-8 text file of lines in the form
 * table;row;field;value, with '#' lines as comments. Export walks every table, row and field
 * through the object's GetTableStruct, GetFieldStruct and ReadTable, and writes the file only when
 * every read has succeeded. Import parses and checks every line against the table and field
 * structure before it writes anything. It then reads the current values, writes only the cells
 * that differ and, when a write fails, writes back the old values of the cells already changed. A
 * process-wide hook is called before each write.
 */
#include "ledgra/LedgraTableFiles.h"

#include "driver/DeviceFacts.h"
#include "driver/ILedgra.h"
#include "driver/ResultCodes.h"
#include "platform/FileLimits.h"
#include "platform/Translation.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <map>
#include <optional>
#include <vector>

using P = PropertyId;

namespace {

// Table, row, field and value.
constexpr int kColumns = 4;

// A single hook shared by every import in the process; an empty function means nothing is called.
std::function<void(int)>& Hook() {
    static std::function<void(int)> hook;
    return hook;
}

LedgraTableFiles::Result Fail(int code, const QString& text) {
    return {code, text};
}

LedgraTableFiles::Result FileFail(const QString& text) {
    return {int(RC::FileError), text};
}

QString LineText(int line, const QString& text) {
    return LedgraTr("Строка %1: %2").arg(line).arg(text);
}

// The description of the object's last call.
QString LastText(ILedgra& d) {
    return d.Get(P::ResultCodeDescription).toString();
}

// The structure of a table and of its fields, asked once each.
struct FieldInfo {
    // isString comes from FieldType read as a bool. size is the length limit that Import applies
    // to text values.
    bool isString = false;
    int size = 0;
    quint32 min = 0, max = 0;
};
struct TableInfo {
    int rows = 0, fields = 0;
    QString name;
};

// Sets TableNumber and invokes GetTableStruct; on a failure, out is left as it was and the
// register's code is returned.
int TableStruct(ILedgra& d, int table, TableInfo& out) {
    d.Set(P::TableNumber, table);
    if (const int code = d.Invoke(MethodId::GetTableStruct))
        return code;
    out.rows = d.Get(P::RowNumber).toInt();
    out.fields = d.Get(P::FieldNumber).toInt();
    out.name = d.Get(P::TableName).toString();
    return 0;
}

int FieldStruct(ILedgra& d, int table, int field, FieldInfo& out) {
    d.Set(P::TableNumber, table);
    d.Set(P::FieldNumber, field);
    if (const int code = d.Invoke(MethodId::GetFieldStruct))
        return code;
    out.isString = d.Get(P::FieldType).toBool();
    out.size = d.Get(P::FieldSize).toInt();
    // Ranges travel as 32-bit integers and mean unsigned values.
    out.min = quint32(d.Get(P::MINValueOfField).toInt());
    out.max = quint32(d.Get(P::MAXValueOfField).toInt());
    return 0;
}

// A cell's value as the file writes it.
int ReadCell(ILedgra& d, int table, int row, int field, const FieldInfo& f, QString& out) {
    d.Set(P::TableNumber, table);
    d.Set(P::RowNumber, row);
    d.Set(P::FieldNumber, field);
    if (const int code = d.Invoke(MethodId::ReadTable))
        return code;
    // A number field's 32-bit value is printed as unsigned, so -1 reads as 4294967295. This
    // matches the unsigned ranges that Import checks against.
    out = f.isString ? d.Get(P::ValueOfFieldString).toString()
                     : QString::number(quint32(d.Get(P::ValueOfFieldInteger).toInt()));
    return 0;
}

// Writes a checked value: a number field takes the integer, a text field the text.
int WriteCell(ILedgra& d, int table, int row, int field, const FieldInfo& f, const QString& value) {
    d.Set(P::TableNumber, table);
    d.Set(P::RowNumber, row);
    d.Set(P::FieldNumber, field);
    if (f.isString)
        d.Set(P::ValueOfFieldString, value);
    else
        d.Set(P::ValueOfFieldInteger, int(value.toUInt()));
    return d.Invoke(MethodId::WriteTable);
}

// Accepts only 1 to 9 plain digits, so the value always fits an int; signs and spaces are
// rejected, and "0" or "000" is refused. Callers trim the cell first.
std::optional<int> PositiveNumber(const QString& s) {
    if (s.isEmpty() || s.size() > 9)
        return std::nullopt;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int v = s.toInt();
    return v >= 1 ? std::optional<int>(v) : std::nullopt;
}

// A change the import makes.
struct Change {
    // line is used in messages; old is filled in by the read pass before any write.
    int line;
    int table, row, field;
    FieldInfo info;
    QString value, old;
};

} // namespace

namespace LedgraTableFiles {

// A value is written unquoted unless it holds ';', '"', CR or LF, or has leading or trailing
// whitespace. In that case it is wrapped in quotes and its quotes are doubled, so a "b" becomes "a
// ""b""".
QString Quote(const QString& v) {
    const bool plain = !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) &&
                       !v.contains(QLatin1Char('\n')) && !v.contains(QLatin1Char('\r')) &&
                       v.trimmed() == v;
    if (plain)
        return v;
    QString q = v;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Appends one Record per non-comment line and returns nothing on success, or the first error
// prefixed with its line number. line counts LF characters, including those inside quoted cells,
// so a record reports the line where it starts.
std::optional<QString> ParseRecords(const QString& text, std::vector<Record>& out) {
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // A line ends at the end of the text, at LF, or at a CR that is followed by LF or by the end;
    // any other CR is an ordinary character.
    auto atEol = [&](qsizetype k) {
        return k >= n || text[k] == QLatin1Char('\n') ||
               (text[k] == QLatin1Char('\r') && (k + 1 >= n || text[k + 1] == QLatin1Char('\n')));
    };
    // Consumes CRLF, LF or a final CR. The line counter moves only on LF.
    auto skipEol = [&] {
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && text[i] == QLatin1Char('\n')) {
            ++i;
            ++line;
        }
    };
    while (i < n) {
        // Empty lines and lines whose first character is '#' are skipped whole; "  #x" is not a
        // comment.
        if (text[i] == QLatin1Char('#') || atEol(i)) {
            while (!atEol(i))
                ++i;
            skipEol();
            continue;
        }
        Record r;
        r.line = line;
        for (;;) {
            QString cell;
            // Inside quotes a doubled quote stands for one quote, and ';' and line breaks are kept
            // as text.
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                for (;;) {
                    if (i >= n)
                        return LineText(r.line, LedgraTr("нет закрывающей кавычки"));
                    if (text[i] == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            cell += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == QLatin1Char('\n'))
                        ++line;
                    cell += text[i++];
                }
                // After the closing quote only ';' or the end of the line may follow.
                if (!atEol(i) && text[i] != QLatin1Char(';'))
                    return LineText(line, LedgraTr("после закрывающей кавычки ожидается «;»"));
            } else {
                // An unquoted cell runs to the next ';' or the end of the line and keeps its
                // spaces.
                while (!atEol(i) && text[i] != QLatin1Char(';'))
                    cell += text[i++];
            }
            r.cells << cell;
            // "1;2;3;" gives four cells, the last one empty.
            if (atEol(i))
                break;
            ++i; // ';'
        }
        skipEol();
        out.push_back(std::move(r));
    }
    return std::nullopt;
}

// Passing an empty function removes the hook.
void SetBeforeWriteHook(std::function<void(int)> hook) {
    Hook() = std::move(hook);
}

// The text is built in memory first, so an error from any table leaves an existing file unchanged.
Result Export(ILedgra& d, const QString& fileName) {
    if (fileName.isEmpty())
        return FileFail(LedgraTr("Не задано имя файла"));
    QString out = QStringLiteral("# Таблицы ККТ: таблица;ряд;поле;значение\n");
    // A register that answers every table number must not make the walk endless.
    for (int t = 1; t <= Ledgra::DeviceTable::kMaxNumber; ++t) {
        TableInfo table;
        if (const int code = TableStruct(d, t, table)) {
            if (code == int(RC::NoSuchTable))
                break;
            return Fail(code, LedgraTr("Таблица %1: %2").arg(t).arg(LastText(d)));
        }
        out += QStringLiteral("# Таблица %1. %2\n").arg(t).arg(table.name);
        // qMax keeps a negative field count from sizing the vector huge; such a table then has no
        // fields and no cells.
        std::vector<FieldInfo> fields(size_t(qMax(table.fields, 0)));
        for (int f = 1; f <= table.fields; ++f)
            if (const int code = FieldStruct(d, t, f, fields[size_t(f - 1)]))
                return Fail(code,
                            LedgraTr("Таблица %1, поле %2: %3").arg(t).arg(f).arg(LastText(d)));
        for (int r = 1; r <= table.rows; ++r) {
            for (int f = 1; f <= table.fields; ++f) {
                QString value;
                if (const int code = ReadCell(d, t, r, f, fields[size_t(f - 1)], value))
                    return Fail(code, LedgraTr("Таблица %1, ряд %2, поле %3: %4")
                                          .arg(t)
                                          .arg(r)
                                          .arg(f)
                                          .arg(LastText(d)));
                out += QStringLiteral("%1;%2;%3;%4\n").arg(t).arg(r).arg(f).arg(Quote(value));
            }
        }
    }
    // The file is replaced whole or not at all.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return FileFail(
            LedgraTr("Не удалось создать файл %1: %2").arg(fileName, file.errorString()));
    file.write(out.toUtf8());
    if (!file.commit())
        return FileFail(
            LedgraTr("Не удалось записать файл %1: %2").arg(fileName, file.errorString()));
    return {};
}

// Import checks the file name, its size and its encoding, then its syntax, then every line against
// the register, and only then reads and writes cells.
Result Import(ILedgra& d, const QString& fileName) {
    if (fileName.isEmpty())
        return FileFail(LedgraTr("Не задано имя файла"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return FileFail(
            LedgraTr("Не удалось открыть файл %1: %2").arg(fileName, file.errorString()));
    // A file larger than kMaxTableFileBytes is refused; the message states the limit in MB (bytes
    // >> 20).
    const auto read = Platform::ReadAtMost(file, Platform::kMaxTableFileBytes);
    if (!read)
        return FileFail(LedgraTr("Файл %1 больше %2 МБ: это не файл таблиц")
                            .arg(fileName)
                            .arg(Platform::kMaxTableFileBytes >> 20));
    const QByteArray& bytes = *read;
    QStringDecoder utf8(QStringDecoder::Utf8); // drops a leading BOM
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return FileFail(LedgraTr("Файл %1 не в кодировке UTF-8").arg(fileName));

    std::vector<LedgraTableFiles::Record> records;
    if (const auto fault = ParseRecords(text, records))
        return FileFail(*fault);

    // Every line is checked before anything is written.
    std::map<int, std::optional<TableInfo>> tables;
    std::map<std::pair<int, int>, FieldInfo> fields;
    // Maps "table.row.field" to the first line that sets it, so a second line for the same cell is
    // rejected with both line numbers.
    QHash<QString, int> seen;
    std::vector<Change> changes;
    changes.reserve(records.size());
    for (const LedgraTableFiles::Record& r : records) {
        auto bad = [&](const QString& text) { return FileFail(LineText(r.line, text)); };
        if (r.cells.size() != kColumns)
            return bad(
                LedgraTr("ожидается «таблица;ряд;поле;значение», полей: %1").arg(r.cells.size()));
        const auto table = PositiveNumber(r.cells[0].trimmed());
        if (!table)
            return bad(LedgraTr("неверный номер таблицы «%1»").arg(r.cells[0]));
        const auto row = PositiveNumber(r.cells[1].trimmed());
        if (!row)
            return bad(LedgraTr("неверный номер ряда «%1»").arg(r.cells[1]));
        const auto field = PositiveNumber(r.cells[2].trimmed());
        if (!field)
            return bad(LedgraTr("неверный номер поля «%1»").arg(r.cells[2]));

        auto t = tables.find(*table);
        if (t == tables.end()) {
            TableInfo info;
            const int code = TableStruct(d, *table, info);
            // NoSuchTable is recorded as an absent table; any other code stops the import with the
            // register's description.
            if (code != 0 && code != int(RC::NoSuchTable))
                return Fail(code, LineText(r.line, LastText(d)));
            t = tables.emplace(*table, code == 0 ? std::optional(info) : std::nullopt).first;
        }
        if (!t->second)
            return bad(LedgraTr("нет таблицы %1").arg(*table));
        // Rows and fields are valid from 1 up to the table's count, inclusive.
        if (*row > t->second->rows)
            return bad(LedgraTr("нет ряда %1 в таблице %2 (рядов: %3)")
                           .arg(*row)
                           .arg(*table)
                           .arg(t->second->rows));
        if (*field > t->second->fields)
            return bad(LedgraTr("нет поля %1 в таблице %2 (полей: %3)")
                           .arg(*field)
                           .arg(*table)
                           .arg(t->second->fields));
        auto f = fields.find({*table, *field});
        if (f == fields.end()) {
            FieldInfo info;
            if (const int code = FieldStruct(d, *table, *field, info))
                return Fail(code, LineText(r.line, LastText(d)));
            f = fields.emplace(std::pair(*table, *field), info).first;
        }
        const FieldInfo& info = f->second;

        QString value = r.cells[3];
        // A text value is kept exactly as written, spaces included, and its length is counted in
        // characters. A number is trimmed, refused with a leading '+', parsed as 64-bit and
        // checked against the field's unsigned range. For example, with range 0..255, "256" and
        // "-1" are refused and " 007 " is accepted.
        if (info.isString) {
            if (value.size() > info.size)
                return bad(LedgraTr("текст длиннее %1 символов").arg(info.size));
        } else {
            value = value.trimmed();
            bool ok = !value.isEmpty() && !value.startsWith(QLatin1Char('+'));
            const qint64 n = ok ? value.toLongLong(&ok) : 0;
            if (!ok)
                return bad(LedgraTr("значение «%1» не число").arg(r.cells[3]));
            if (n < qint64(info.min) || n > qint64(info.max))
                return bad(
                    LedgraTr("значение %1 вне пределов %2..%3").arg(n).arg(info.min).arg(info.max));
            // The canonical form, so " 007 " becomes "7" and compares equal to the "7" that
            // ReadCell returns, which then causes no write.
            value = QString::number(n);
        }

        const QString key = QStringLiteral("%1.%2.%3").arg(*table).arg(*row).arg(*field);
        if (const auto first = seen.constFind(key); first != seen.constEnd())
            return bad(LedgraTr("ячейка %1 уже задана в строке %2").arg(key).arg(*first));
        seen.insert(key, r.line);
        changes.push_back({r.line, *table, *row, *field, info, value, {}});
    }

    // The old values, for the cells that change and for putting them back.
    std::vector<Change> writes;
    // Every old value is read before the first write. Cells that already hold their value are
    // dropped, so re-importing a fresh export writes nothing.
    for (Change& c : changes) {
        if (const int code = ReadCell(d, c.table, c.row, c.field, c.info, c.old))
            return Fail(code, LineText(c.line, LastText(d)));
        if (c.old != c.value)
            writes.push_back(std::move(c));
    }

    // Writes go in file order; the hook receives the index within writes.
    for (size_t n = 0; n < writes.size(); ++n) {
        const Change& c = writes[n];
        if (Hook())
            Hook()(int(n));
        const int code = WriteCell(d, c.table, c.row, c.field, c.info, c.value);
        if (code == 0)
            continue;
        const QString why = LastText(d);
        bool restored = true;
        // The cells written so far are restored newest first. The write comes before && restored,
        // so every restore is attempted even after one has failed; the cell whose write failed is
        // not rewritten.
        for (size_t k = n; k-- > 0;) {
            const Change& w = writes[k];
            restored = WriteCell(d, w.table, w.row, w.field, w.info, w.old) == 0 && restored;
        }
        // The message carries the failing line, the register's reason and whether the earlier
        // values were restored.
        return Fail(code, LineText(c.line, why) +
                              (restored ? LedgraTr("; прежние значения восстановлены")
                                        : LedgraTr("; прежние значения восстановить не удалось")));
    }
    return {};
}

} // namespace LedgraTableFiles

/*
 * Writes JSON text straight into a byte buffer, producing the same bytes QJsonDocument's compact
 * form gives for the same values. One flag, FFirst, tells whether the next item opens its
 * container or directly follows a key. Separate reads that flag to put a comma before every later
 * item. Variant walks lists and maps recursively through the typed writers. Compact runs one
 * writer over a map and returns its bytes.
 */
#include "vregister/VRJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace VRJson {

// Called before every value, key and opening bracket. For example, Begin('{'), Key("a"), Int(1),
// Key("b") writes {"a":1,"b": with a comma only before the second key.
void JsonWriter::Separate() {
    if (!FFirst)
        FOut += ',';
    FFirst = false;
}

void JsonWriter::Begin(char bracket) {
    Separate();
    FOut += bracket;
    FFirst = true;
}

// No Separate here, so a closing bracket never gets a comma in front of it. Clearing FFirst makes
// any sibling that follows the container get one.
void JsonWriter::End(char bracket) {
    FOut += bracket;
    FFirst = false;
}

// The key is copied as given, without escaping, so it must hold no quote, backslash or control
// character.
void JsonWriter::Key(const char* key) {
    Separate();
    FOut += '"';
    FOut += key;
    FOut += "\":";
    FFirst = true; // the value follows without a comma
}

void JsonWriter::Key(const QString& key) {
    Separate();
    Escaped(key.toUtf8());
    FOut += ':';
    FFirst = true;
}

void JsonWriter::Int(qint64 v) {
    Separate();
    FOut += QByteArray::number(v);
}

// Non-finite values become null. For a whole number below 2^64 in magnitude, 'f' with the shortest
// precision gives full digits: 3.0 gives "3" and 1e15 gives "1000000000000000". 1e20 is at or
// above 2^64, so it goes the 'g' way and gives "1e+20".
void JsonWriter::Double(double v) {
    Separate();
    if (!std::isfinite(v)) {
        FOut += "null";
        return;
    }
    // Whole numbers that fit 64 bits in full digits, the rest the shortest way.
    const bool whole = std::floor(v) == v && std::abs(v) < 18446744073709551616.0;
    FOut += QByteArray::number(v, whole ? 'f' : 'g', QLocale::FloatingPointShortest);
}

void JsonWriter::Bool(bool v) {
    Separate();
    FOut += v ? "true" : "false";
}

void JsonWriter::String(const QString& v) {
    Separate();
    Escaped(v.toUtf8());
}

void JsonWriter::Escaped(const QByteArray& utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    FOut += '"';
    for (const char ch : utf8) {
        const auto u = uchar(ch);
        switch (u) {
        case '"':
            FOut += "\\\"";
            break;
        case '\\':
            FOut += "\\\\";
            break;
        case '\b':
            FOut += "\\b";
            break;
        case '\f':
            FOut += "\\f";
            break;
        case '\n':
            FOut += "\\n";
            break;
        case '\r':
            FOut += "\\r";
            break;
        case '\t':
            FOut += "\\t";
            break;
        default:
            if (u < 0x20) {
                FOut += "\\u00";
                FOut += kHex[u >> 4];
                FOut += kHex[u & 0xf];
            } else {
                FOut += ch;
            }
        }
    }
    FOut += '"';
}

// Int, UInt and LongLong all go through qint64. Any type not listed here, ULongLong included,
// takes the default branch.
void JsonWriter::Variant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return Int(v.toLongLong());
    case QMetaType::Double:
        return Double(v.toDouble());
    case QMetaType::QString:
        return String(v.toString());
    case QMetaType::QVariantList: {
        Begin('[');
        for (const QVariant& x : v.toList())
            Variant(x);
        return End(']');
    }
    case QMetaType::QVariantMap: {
        // A QVariantMap is sorted by key as a QJsonObject is.
        const QVariantMap m = v.toMap();
        Begin('{');
        for (auto it = m.begin(); it != m.end(); ++it) {
            Key(it.key());
            Variant(it.value());
        }
        return End('}');
    }
    // The value is wrapped in a one-element array so the document can be written at all. mid()
    // then strips the brackets: a null variant gives "[null]" and then "null".
    default: {
        const QByteArray a =
            QJsonDocument(QJsonArray{QJsonValue::fromVariant(v)}).toJson(QJsonDocument::Compact);
        Separate();
        FOut += a.mid(1, a.size() - 2);
    }
    }
}

QByteArray Compact(const QVariantMap& map) {
    JsonWriter w;
    w.Variant(map);
    return w.Bytes();
}

} // namespace VRJson

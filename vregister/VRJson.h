#pragma once
// JSON text written by hand, byte for byte as QJsonDocument's compact form
// writes the same values: the register writes its receipt state on every item
// and a document's content on every close, where building QJsonObjects from
// QVariants costs more than the rest of the work.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace VRJson {

class JsonWriter {
public:
    const QByteArray& Bytes() const { return FOut; }
    QString Text() const { return QString::fromUtf8(FOut); }

    // An object ('{') or an array ('['); keys of an object come in the order
    // a QJsonObject keeps them (sorted), which the caller gives.
    void Begin(char bracket);
    void End(char bracket);
    void Key(const char* key);
    void Key(const QString& key);
    void Int(qint64 v);
    void Double(double v);
    void Bool(bool v);
    void String(const QString& v);
    // As QJsonValue::fromVariant gives it: maps, lists, texts, numbers, flags;
    // any other type through QJsonValue itself.
    void Variant(const QVariant& v);

private:
    void Separate();
    void Escaped(const QByteArray& utf8);

    QByteArray FOut;
    bool FFirst = true;
};

// The compact JSON of a map, as QJsonDocument::fromVariant(map).toJson(Compact).
QByteArray Compact(const QVariantMap& map);

} // namespace VRJson

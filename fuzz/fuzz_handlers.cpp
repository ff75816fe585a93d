// Requests with a sound frame reach the register's handlers: the bytes pick a
// device method and values for its inputs, a valid frame is encoded, and the
// register must answer every one with a frame the component can decode.
#include "driver/Currency.h"
#include "driver/LedgraProtocol.h"
#include "fuzz/FuzzSupport.h"
#include "vregister/VirtualRegister.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

using namespace LedgraProtocol;

namespace {

// Values a handler is likely to treat specially.
constexpr qint64 kEdges[] = {0, 1, -1, 2, 9, 10, 99, 255, 256, 65535, 65536, INT_MAX, INT_MIN};

qint64 Number(Fuzz::Bytes& in) {
    switch (in.U8() % 4) {
    case 0:
    case 1:
        return in.U8();
    case 2:
        return kEdges[in.U8() % std::size(kEdges)];
    default:
        return in.Get<qint64>();
    }
}

QVariant ValueOf(const PropertyInfo& p, Fuzz::Bytes& in) {
    switch (p.type) {
    case ValueType::Int:
        return int(Number(in));
    case ValueType::UInt:
        return uint(Number(in));
    case ValueType::Bool:
        return bool(in.U8() & 1);
    case ValueType::Cur: // whole kopecks mostly
        return QVariant::fromValue(
            Currency::FromRaw(in.U8() & 1 ? qint64(in.Get<quint16>()) * 100 : in.Get<qint64>()));
    case ValueType::Dbl:
        return in.U8() & 1 ? double(Number(in)) / 1000 : in.Get<double>();
    case ValueType::Date:
        return in.U8() & 1
                   ? QDateTime()
                   : QDateTime::fromSecsSinceEpoch(qint64(in.Get<qint32>()) * 60 + 1'700'000'000);
    case ValueType::Str: {
        const QByteArray b = in.Take(in.U8() % 80);
        return p.bytes ? QString::fromLatin1(b) : QString::fromUtf8(b);
    }
    case ValueType::Var:
        switch (in.U8() % 4) {
        case 0:
            return {};
        case 1:
            return qlonglong(Number(in));
        case 2:
            return bool(in.U8() & 1);
        default:
            return QString::fromUtf8(in.Take(in.U8() % 40));
        }
    }
    return {};
}

const std::vector<const MethodInfo*>& DeviceMethods() {
    static const std::vector<const MethodInfo*> methods = [] {
        std::vector<const MethodInfo*> m;
        for (const MethodInfo& info : Ledgra::Methods())
            if (info.kind != MethodKind::Component)
                m.push_back(&info);
        return m;
    }();
    return methods;
}

Request MakeRequest(Fuzz::Bytes& in) {
    const MethodInfo& m = *DeviceMethods()[in.Get<quint16>() % DeviceMethods().size()];
    Request r;
    r.method = m.id;
    // The operator's password mostly, so the handlers get past the check.
    r.password = in.U8() < 224 ? 30 : qint32(Number(in));
    if (m.kind == MethodKind::Raw) {
        r.kind = FrameKind::RawRequest;
        r.raw = in.Take(in.U8() % 64);
        return r;
    }
    for (PropertyId id : m.in)
        if (in.U8() & 1)
            r.inputs.emplace_back(id, ValueOf(Ledgra::Info(id), in));
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One register for the run: its state carries from call to call, as a
    // register's does.
    static QTemporaryDir dir;
    static VirtualRegister reg(dir.filePath(QStringLiteral("fuzz.db")));
    Fuzz::Bytes in(data, size);
    for (int calls = 0; calls < 8 && in.Left() > 0; ++calls) {
        const Request req = MakeRequest(in);
        const QByteArray frame = Encode(req);
        if (!DecodeRequest(frame))
            std::abort(); // a frame the encoder makes must decode
        // A rebooting register, or one in its loader, answers nothing: the
        // link drops, as on real hardware.
        const QByteArray reply = reg.HandleFrame(frame);
        if (reply.isEmpty())
            continue;
        QString why;
        const auto answer = DecodeAnswer(reply, &why);
        if (!answer) {
            fprintf(stderr, "undecodable answer: %s\n", qPrintable(why));
            std::abort();
        }
        // The component refuses an answer with a property its method does
        // not return.
        const auto& out = Ledgra::Info(req.method).out;
        for (const auto& [id, value] : answer->outputs)
            if (std::ranges::find(out, id) == out.end()) {
                fprintf(stderr, "%s answers %s\n", Ledgra::Info(req.method).name,
                        Ledgra::Info(id).name);
                std::abort();
            }
    }
    return 0;
}

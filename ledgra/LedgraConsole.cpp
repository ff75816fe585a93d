/*
 * Turns a command line into driver actions in two phases. First the options are read in one pass
 * into lists: service commands for the virtual register, commands to run after the items,
 * payment-service orders and the tape image. Then the work runs in a fixed order: payment orders,
 * the parsing of every item, creating the driver object and its connection, service commands,
 * items, after-commands, tape image. ParseItem maps Name=Value, Name() and Name? onto the driver's
 * property and method tables, and ScriptItems feeds script lines into the same item list. --help,
 * --list, --vr-help and --make-firmware answer at once without a driver.
 */
#include "ledgra/LedgraConsole.h"

#include "driver/ComponentFactory.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/LedgraSettings.h"
#include "ledgra/PaymentService.h"
#include "platform/FileLimits.h"
#include "platform/LedgraErrors.h"
#include "platform/SerialPorts.h"
#include "vregister/VRFirmwareImage.h"
#include "vregister/VRTapeImage.h"
#include "vregister/VirtualRegister.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <map>
#include <optional>
#include <variant>

namespace LedgraConsole {
namespace {

// Run's exit statuses. kFailed is for a nonzero method or service code. kUsage is for bad
// arguments, a service command refused as BadPropertyValue, a driver that cannot be created, or an
// exception from the driver.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// --make-firmware FILE MODEL VERSION BUILD YYYY-MM-DD [BODY]: writes a firmware
// image of the register's format; without BODY the body is 64 KiB of bytes
// derived from the version, so two versions never share a body.
int MakeFirmware(const QStringList& a, QTextStream& out, QTextStream& err) {
    // Every refusal of --make-firmware exits with kUsage, including an unreadable body file or an
    // unwritable output file.
    auto fail = [&](const QString& why) {
        err << "ledgra: --make-firmware: " << why << "\n";
        err.flush();
        return kUsage;
    };
    // a holds everything after the option: 5 arguments without BODY, 6 with it. Any further
    // argument on the line makes it refuse rather than be read as an item.
    if (a.size() < 5 || a.size() > 6)
        return fail(QStringLiteral("нужно: ФАЙЛ МОДЕЛЬ ВЕРСИЯ СБОРКА ГГГГ-ММ-ДД [ТЕЛО]"));
    bool okModel = false, okBuild = false;
    VRFirmwareImage::Header h;
    h.modelId = a[1].toInt(&okModel);
    h.version = a[2];
    h.build = a[3].toInt(&okBuild);
    h.date = QDate::fromString(a[4], Qt::ISODate);
    // The model must fit in 16 bits, the build must not be negative, the version must be 1 to 16
    // characters, and the date must be valid in the ISO form YYYY-MM-DD.
    if (!okModel || h.modelId < 0 || h.modelId > 0xFFFF || !okBuild || h.build < 0 ||
        h.version.isEmpty() || h.version.size() > 16 || !h.date.isValid())
        return fail(QStringLiteral("неверная модель, версия, сборка или дата"));
    QByteArray body;
    if (a.size() == 6) {
        QFile f(a[5]);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1: %2").arg(a[5], f.errorString()));
        // The size is checked before readAll, so an oversized file is never loaded; an empty body
        // is refused as well.
        if (f.size() == 0 || f.size() > VRFirmwareImage::kMaxBody)
            return fail(QStringLiteral("%1: тело пусто или больше %2 байт")
                            .arg(a[5])
                            .arg(VRFirmwareImage::kMaxBody));
        body = f.readAll();
    } else {
        constexpr int kDefaultBody = 64 * 1024;
        body.resize(kDefaultBody);
        // The seed is the CRC-32 of the version text. OR-ing in 1 keeps the seed nonzero, since a
        // zero state would make the xorshift below yield only zero bytes.
        quint32 x = VRFirmwareImage::Crc32(a[2].toUtf8()) | 1;
        // Each byte is the low 8 bits of the state after one xorshift32 step (shifts 13, 17, 5),
        // so the same version always yields the same 64 KiB.
        for (char& b : body) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = char(x);
        }
    }
    QFile f(a[0]);
    // Build joins header and body. A failed open or write reports the file's own error string.
    if (!f.open(QIODevice::WriteOnly) || f.write(VRFirmwareImage::Build(h, body)) < 0)
        return fail(QStringLiteral("%1: %2").arg(a[0], f.errorString()));
    // The size reported is the header plus the body; for the default body that is kHeaderSize +
    // 65536 bytes.
    out << a[0] << ": " << VRFirmwareImage::kHeaderSize + body.size() << " байт\n";
    out.flush();
    return kOk;
}

// Sets the driver's connection properties from one --connection text. If the text fits none of the
// three forms, it returns false with a message and the driver is left unchanged.
bool ApplyConnection(ILedgra& d, const QString& spec, QString* error) {
    using enum PropertyId;
    // This comparison is exact, so only lower-case embedded is accepted, unlike the
    // case-insensitive COM form below.
    if (spec == QLatin1String("embedded")) {
        d.Set(ConnectionType, LedgraSettings::kEmbedded);
        return true;
    }
    const QUrl url(spec);
    if (url.scheme() == QLatin1String("tcp") && !url.host().isEmpty() && url.port() > 0) {
        d.Set(ConnectionType, LedgraSettings::kTcp);
        const bool ip = !QHostAddress(url.host()).isNull();
        d.Set(UseIPAddress, ip);
        d.Set(ip ? IPAddress : ComputerName, url.host());
        d.Set(TCPPort, url.port());
        return true;
    }
    // comN or comN:RATE, the rate in bits per second (115200 unless given).
    static const QRegularExpression com(QStringLiteral("^com(\\d{1,3})(?::(\\d+))?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    // COM3 takes the default baud code and COM3:9600 takes the code of 9600. A rate with no code
    // (BaudCodeOfRate below 0) leaves the driver unchanged and reaches the error.
    if (const auto m = com.match(spec); m.hasMatch()) {
        const int code = m.captured(2).isEmpty() ? Ledgra::kDefaultBaudCode
                                                 : Ledgra::BaudCodeOfRate(m.captured(2).toInt());
        if (code >= 0) {
            d.Set(ConnectionType, LedgraSettings::kSerial);
            d.Set(ComNumber, m.captured(1).toInt());
            d.Set(BaudRate, code);
            return true;
        }
    }
    *error =
        QStringLiteral("неверное подключение: %1 (embedded, tcp://ХОСТ:ПОРТ или COMn[:СКОРОСТЬ])")
            .arg(spec);
    return false;
}

// --tape-image: the last records of the paper tape drawn at the printer's
// dots into a PNG file. The records come through the register's tape listing
// and the font cells through GetFontMetrics, so a register behind a
// connection draws the same as the embedded one, and its data stay as they
// are. Drawing text needs a QGuiApplication (the console's main makes one for
// this option).
bool WriteTapeImage(ILedgra& d, TLedgraComponent& component, const QString& file,
                    const QString& count, QTextStream& err) {
    // Drawing needs the GUI application object, not only a QCoreApplication, so the image is
    // refused before any command is sent.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << "ledgra: --tape-image: нет графической подсистемы\n";
        return false;
    }
    QString listing;
    // With a count such as 20 the command is "tape 20", the last 20 records; without one it lists
    // the whole tape.
    const QString cmd = count.isEmpty() ? QStringLiteral("tape") : QStringLiteral("tape ") + count;
    // On failure the listing holds the register's error text, which is printed instead of an
    // image.
    if (component.ServiceCommand(cmd, &listing) != 0) {
        err << listing << "\n";
        return false;
    }
    // Holds one entry per font number asked for. An empty optional records a font whose
    // GetFontMetrics failed, so that font is not asked again.
    std::map<int, std::optional<VRPrinter::FontMetrics>> cells;
    auto metrics = [&](int font) {
        auto [it, added] = cells.try_emplace(font);
        if (added) {
            // GetFontMetrics reads the font from FontType and answers through PrintWidth,
            // CharWidth and CharHeight. FontType is left at the last font queried.
            d.Set(PropertyId::FontType, font);
            if (d.Invoke(MethodId::GetFontMetrics) == 0)
                it->second = VRPrinter::FontMetrics{d.Get(PropertyId::PrintWidth).toInt(),
                                                    d.Get(PropertyId::CharWidth).toInt(),
                                                    d.Get(PropertyId::CharHeight).toInt()};
        }
        return it->second;
    };
    const auto m = metrics(1);
    // The paper width comes from font 1. If that font has no metrics or a zero width, 576 dots are
    // used.
    const int width = m && m->printWidth > 0 ? m->printWidth : 576;
    QImage img = VRTapeImage::Render(VRTapeImage::ParseListing(listing), width, metrics);
    if (img.isNull()) { // an empty tape: one row of blank paper
        img = QImage(width, 1, QImage::Format_RGB32);
        img.fill(Qt::white);
    }
    // A failed save makes the caller's exit status 1.
    if (!img.save(file, "PNG")) {
        err << "ledgra: не удалось записать " << file << "\n";
        return false;
    }
    return true;
}

} // namespace

// The kind of item is decided by the ending first: () means a call, then ? means a read, and only
// then does the first = split name from value. So A=b=c sets A to b=c, while text ending in ? is
// always read as a Get of its whole name part.
std::optional<Item> ParseItem(const QString& text, QString* error) {
    if (text.endsWith(QLatin1String("()"))) {
        const QString name = text.chopped(2).trimmed();
        const MethodInfo* m = Ledgra::MethodByName(name);
        if (!m) {
            *error = QStringLiteral("неизвестный метод: %1").arg(name);
            return std::nullopt;
        }
        return CallItem{m};
    }
    if (text.endsWith(QLatin1Char('?'))) {
        const QString name = text.chopped(1).trimmed();
        const PropertyInfo* p = Ledgra::PropertyByName(name);
        if (!p) {
            *error = QStringLiteral("неизвестное свойство: %1").arg(name);
            return std::nullopt;
        }
        return GetItem{p};
    }
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // The test is eq > 0, not >= 0, so text starting with = has no name and falls to the error.
    if (eq > 0) {
        const QString name = text.left(eq).trimmed();
        const PropertyInfo* p = Ledgra::PropertyByName(name);
        if (!p) {
            *error = QStringLiteral("неизвестное свойство: %1").arg(name);
            return std::nullopt;
        }
        // The value after = is not trimmed. ParseValue converts it by the property's type, and a
        // refusal names the expected type.
        const auto v = Ledgra::ParseValue(*p, text.mid(eq + 1));
        if (!v) {
            *error = QStringLiteral("значение \"%1\" не подходит к свойству %2 (%3)")
                         .arg(text.mid(eq + 1), name, QLatin1String(Ledgra::TypeName(p->type)));
            return std::nullopt;
        }
        return SetItem{p, *v};
    }
    *error =
        QStringLiteral("непонятный элемент: %1 (ожидается Имя=Значение, Имя() или Имя?)").arg(text);
    return std::nullopt;
}

// Trimming also drops a trailing \r. Only whole lines starting with # are comments, so in
// Name=Value # note the "# note" stays part of the value.
QStringList ScriptItems(const QByteArray& bytes) {
    QStringList items;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('#')))
            items << t;
    }
    return items;
}

// Returned whole for --help, and appended to the unknown-option and no-items errors.
QString Usage() {
    return QStringLiteral(
               "ledgra [ПАРАМЕТРЫ] ЭЛЕМЕНТ...\n"
               "  Имя=Значение   установить свойство (по типу свойства; логические "
               "0/1/true/false)\n"
               "  Имя()          вызвать метод; печатает \"Имя: КОД ОПИСАНИЕ\"\n"
               "  Имя?           напечатать \"Имя = ЗНАЧЕНИЕ\"\n"
               "Параметры:\n"
               "  --connection embedded|tcp://ХОСТ:ПОРТ|COMn[:СКОРОСТЬ]   подключение (иначе из "
               "настроек драйвера)\n"
               "  --data DIR            папка драйвера (LEDGRA_DATA_DIR)\n"
               "  --script FILE         элементы из файла, по одному в строке; # - комментарий\n"
               "  --list                перечислить свойства и методы\n"
               "Виртуальная ККТ (выполняется до элементов):\n"
               "  --fault МЕТОД=КОД[xЧИСЛО]   ответить КОДом на следующие вызовы МЕТОДа (* - "
               "любой)\n"
               "  --delay МЕТОД=МС            задерживать ответы МЕТОДу (0 - отменить)\n"
               "  --drop ЧИСЛО                разорвать связь на следующих вызовах\n"
               "  --clear-faults              отменить все имитации ошибок\n"
               "  --clock-offset СЕКУНДЫ      сдвиг часов ККТ относительно часов компьютера\n"
               "  --profile ИМЯ               модель ККТ: ") +
           QStringLiteral("default, model254, alt-tables, no-fn, cashcore\n") +
           QStringLiteral(
               "  --vr КОМАНДА                служебная команда ККТ, например \"online 5\", "
               "\"offline\",\n"
               "                              \"fn-replace\"; можно повторять (список: --vr-help)\n"
               "  --vr-help                   перечислить служебные команды ККТ\n"
               "  --make-firmware FILE МОДЕЛЬ ВЕРСИЯ СБОРКА ГГГГ-ММ-ДД [ТЕЛО]\n"
               "                              записать файл прошивки (без ТЕЛА - 64 КиБ)\n"
               "  --vr-state                  показать имитации и настройки ККТ\n"
               "  --clear-tape                очистить бумажную ленту\n"
               "  --pay КОМАНДА               имитатор сервиса оплаты: как завершаются новые "
               "платежи\n"
               "                              (success, cancel, refuse, expire), как он "
               "отвечает\n"
               "                              (normal, garbage, slow МС, silent), state\n"
               "  --tape [N]                  после элементов: последние N записей ленты "
               "(без N - все)\n"
               "  --tape-image FILE [N]       после элементов: последние N записей ленты "
               "картинкой PNG\n"
               "Код выхода: 0 - все методы вернули 0, 1 - хотя бы один нет, 2 - ошибка в "
               "параметрах.\n");
}

// Options are read left to right, and each option that needs a value takes the next argument. The
// work they collect runs in its own fixed order, whatever order the options were given in.
int Run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString connection;
    QStringList itemTexts;
    QStringList service;
    QStringList after;                 // service commands that show what the items did
    QString tapeImage, tapeImageCount; // --tape-image: the file and the records
    QStringList payOrders;             // --pay: to the simulated payment service
    auto usage = [&](const QString& why) {
        err << "ledgra: " << why << "\n";
        err.flush();
        return kUsage;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as this option's value and moves i past it, so the loop does not
        // read it again as an item. Returns false when the option is the last argument.
        auto value = [&](QString* v) {
            if (i + 1 >= args.size())
                return false;
            *v = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << Usage();
            return kOk;
        } else if (a == QLatin1String("--list")) {
            for (const auto& p : Ledgra::Properties())
                out << p.name << ": " << Ledgra::TypeName(p.type) << (p.bytes ? " (bytes)" : "")
                    << "\n";
            for (const auto& m : Ledgra::Methods())
                out << m.name << "()\n";
            return kOk;
        } else if (a == QLatin1String("--connection")) {
            // An empty value (an unset shell variable) is no connection: never
            // the saved one in its place.
            if (!value(&connection) || connection.trimmed().isEmpty())
                return usage(QStringLiteral("--connection без значения"));
        } else if (a == QLatin1String("--data")) {
            if (!value(&v))
                return usage(QStringLiteral("--data без значения"));
            // Set through the environment before any driver or payment-service object exists, so
            // both find this folder. A later --data overrides an earlier one.
            qputenv("LEDGRA_DATA_DIR", QFile::encodeName(v));
        } else if (a == QLatin1String("--script")) {
            if (!value(&v))
                return usage(QStringLiteral("--script без значения"));
            QFile f(v);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                return usage(QStringLiteral("не удается открыть %1: %2").arg(v, f.errorString()));
            // ReadAtMost gives an empty optional when the file is longer than kMaxScriptBytes, and
            // such a file is refused whole.
            const auto bytes = Platform::ReadAtMost(f, Platform::kMaxScriptBytes);
            if (!bytes)
                return usage(QStringLiteral("%1: файл больше %2 байт")
                                 .arg(v)
                                 .arg(Platform::kMaxScriptBytes));
            // Script items take the place of --script among the command-line items, keeping their
            // order.
            itemTexts << ScriptItems(*bytes);
        } else if (a == QLatin1String("--fault") || a == QLatin1String("--delay")) {
            if (!value(&v) || !v.contains(QLatin1Char('=')))
                return usage(QStringLiteral("%1 МЕТОД=ЗНАЧЕНИЕ").arg(a));
            // The method is the text before the first =, and the rest is the value: --fault
            // Print=5x3 gives method Print and rest 5x3.
            const QString method = v.section(QLatin1Char('='), 0, 0);
            QString rest = v.section(QLatin1Char('='), 1);
            if (a == QLatin1String("--fault")) {
                // 5x3 becomes "fault Print 5 3" and a plain 5 becomes "fault Print 5 1": without
                // an x the fault applies to one call.
                const QString count = rest.contains(QLatin1Char('x'))
                                          ? rest.section(QLatin1Char('x'), 1)
                                          : QStringLiteral("1");
                service << QStringLiteral("fault %1 %2 %3")
                               .arg(method, rest.section(QLatin1Char('x'), 0, 0), count);
            } else {
                // --delay Print=200 becomes "delay Print 200"; the value is passed on for the
                // register to judge.
                service << QStringLiteral("delay %1 %2").arg(method, rest);
            }
        } else if (a == QLatin1String("--drop") || a == QLatin1String("--clock-offset") ||
                   a == QLatin1String("--profile")) {
            if (!value(&v))
                return usage(QStringLiteral("%1 без значения").arg(a));
            // The option name without its dashes becomes the command, so --drop 3 becomes "drop 3"
            // and --profile no-fn becomes "profile no-fn".
            service << QStringLiteral("%1 %2").arg(a.mid(2), v);
        } else if (a == QLatin1String("--vr")) {
            // One service command of the register, as its own text.
            if (!value(&v) || v.trimmed().isEmpty())
                return usage(QStringLiteral("--vr без команды"));
            service << v.trimmed();
        } else if (a == QLatin1String("--make-firmware")) {
            // Everything after --make-firmware belongs to it, so it returns here and nothing else
            // on the line runs.
            return MakeFirmware(args.mid(i + 1), out, err);
        } else if (a == QLatin1String("--vr-help")) {
            out << VirtualRegister::ServiceHelp() << "\n";
            return kOk;
        } else if (a == QLatin1String("--clear-faults")) {
            service << QStringLiteral("clear-faults");
        } else if (a == QLatin1String("--vr-state")) {
            service << QStringLiteral("state");
        } else if (a == QLatin1String("--pay")) {
            if (!value(&v))
                return usage(QStringLiteral("--pay без команды"));
            payOrders << v;
        } else if (a == QLatin1String("--clear-tape")) {
            service << QStringLiteral("clear-tape");
        } else if (a == QLatin1String("--tape")) {
            bool count = false; // the count is optional: only a number is taken
            if (i + 1 < args.size())
                args[i + 1].toUInt(&count);
            // --tape 20 becomes "tape 20". --tape followed by a non-number, say Beep(), becomes
            // "tape" and leaves that argument to be read next as an item.
            after << (count ? QStringLiteral("tape %1").arg(args[++i]) : QStringLiteral("tape"));
        } else if (a == QLatin1String("--tape-image")) {
            if (!value(&tapeImage) || tapeImage.isEmpty())
                return usage(QStringLiteral("--tape-image без имени файла"));
            bool count = false;
            if (i + 1 < args.size())
                args[i + 1].toUInt(&count);
            // As with --tape, the record count is taken only when the next argument is an unsigned
            // number.
            if (count)
                tapeImageCount = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("неизвестный параметр %1\n%2").arg(a, Usage()));
        } else {
            // Anything not starting with -- is an item text, checked later by ParseItem.
            itemTexts << a;
        }
    }
    // The simulated payment service of the folder (--data is known now) is
    // told at once; it needs no driver object.
    for (const QString& order : payOrders) {
        QString text;
        // Orders are sent in turn. The first refused one ends the run with kUsage, before any item
        // is parsed or any driver is created.
        const bool ok = PaymentService::TService().Command(order, &text);
        (ok ? out : err) << text << "\n";
        out.flush();
        err.flush();
        if (!ok)
            return kUsage;
    }
    // A line of only --pay orders is complete once they are sent.
    if (!payOrders.isEmpty() && itemTexts.isEmpty() && service.isEmpty() && after.isEmpty() &&
        tapeImage.isEmpty())
        return kOk;
    // A line with no work at all is a usage error.
    if (itemTexts.isEmpty() && service.isEmpty() && after.isEmpty() && tapeImage.isEmpty())
        return usage(QStringLiteral("нет элементов\n") + Usage());

    // Every item is checked before the first one runs.
    std::vector<Item> items;
    for (const QString& t : itemTexts) {
        QString error;
        auto item = ParseItem(t, &error);
        // One bad item ends the run with kUsage before any item has run.
        if (!item)
            return usage(error);
        items.push_back(*item);
    }

    // The component class is registered before CreateComponent is asked for an object.
    Ledgra::RegisterComponentClass();
    std::shared_ptr<ILedgra> driver;
    try {
        driver = Platform::CreateComponent();
    } catch (const EError& e) {
        // Failing to make the driver object counts as a usage error, exit status 2.
        err << "ledgra: Ошибка создания объекта драйвера: " << e.Message() << "\n";
        err.flush();
        return kUsage;
    }
    // Without --connection, the driver keeps the connection from its own saved settings.
    if (!connection.isEmpty()) {
        QString error;
        if (!ApplyConnection(*driver, connection, &error))
            return usage(error);
    }

    int status = kOk;
    // Service commands, the tape listing and the tape image all go through
    // TLedgraComponent::ServiceCommand. Any other kind of driver object is refused when one of
    // them was asked for.
    auto* component = dynamic_cast<TLedgraComponent*>(driver.get());
    if ((!service.isEmpty() || !after.isEmpty() || !tapeImage.isEmpty()) && !component)
        return usage(QStringLiteral("параметры виртуальной ККТ недоступны для этого драйвера"));
    // Runs every command even after one fails. A BadPropertyValue answer means a malformed command
    // and sets kUsage; any other nonzero code sets kFailed, and the last failure decides.
    auto runService = [&](const QStringList& commands) {
        for (const QString& cmd : commands) {
            QString text;
            const int code = component->ServiceCommand(cmd, &text);
            (code == 0 ? out : err) << text << "\n";
            if (code != 0)
                status = code == int(RC::BadPropertyValue) ? kUsage : kFailed;
        }
        out.flush();
        err.flush();
    };
    runService(service);
    // After a failed service command the register is not set up as asked, so no item runs.
    if (status != kOk)
        return status;

    for (const Item& item : items) {
        try {
            if (auto* s = std::get_if<SetItem>(&item)) {
                driver->Set(s->property->id, s->value);
            } else if (auto* c = std::get_if<CallItem>(&item)) {
                // Every call prints "Name: code description". A nonzero code makes the exit status
                // 1 but the remaining items still run.
                const int code = driver->Invoke(c->method->id);
                out << c->method->name << ": " << code << " "
                    << driver->Get(PropertyId::ResultCodeDescription).toString() << "\n";
                if (code != 0)
                    status = kFailed;
                out.flush(); // a script's reader sees each answer as it comes
                // An update runs in the component: followed to its end.
                if (c->method->id == MethodId::UpdateFirmware && code == 0) {
                    QString last;
                    // UpdateFirmware returns 0 once the transfer has started. This loop polls
                    // every 100 ms and prints the message only when it changes, such as each new
                    // transfer percentage.
                    while (driver->Get(PropertyId::UpdateFirmwareStatus).toInt() ==
                           Ledgra::FirmwareStatus::Running) {
                        const QString m =
                            driver->Get(PropertyId::UpdateFirmwareStatusMessage).toString();
                        if (m != last)
                            out << (last = m) << "\n";
                        out.flush();
                        QThread::msleep(100);
                    }
                    out << driver->Get(PropertyId::UpdateFirmwareStatusMessage).toString() << "\n";
                    // Only Done counts as success; Failed or Cancelled make the exit status 1.
                    if (driver->Get(PropertyId::UpdateFirmwareStatus).toInt() !=
                        Ledgra::FirmwareStatus::Done)
                        status = kFailed;
                }
            } else if (auto* g = std::get_if<GetItem>(&item)) {
                out << g->property->name << " = "
                    << Ledgra::FormatValue(*g->property, driver->Get(g->property->id)) << "\n";
            }
        } catch (const std::exception& e) {
            // An exception from the driver stops the items at once and is a usage error, so the
            // after-commands and the tape image are skipped.
            err << "ledgra: " << QString::fromUtf8(e.what()) << "\n";
            status = kUsage;
            break;
        }
    }
    // After-commands still run when a method failed (status 1), so the tape shows what the items
    // did.
    if (status != kUsage)
        runService(after);
    // The image is drawn last, after the items and after any --tape listings.
    if (status != kUsage && !tapeImage.isEmpty() &&
        !WriteTapeImage(*driver, *component, tapeImage, tapeImageCount, err))
        status = kFailed;
    out.flush();
    err.flush();
    return status;
}

} // namespace LedgraConsole

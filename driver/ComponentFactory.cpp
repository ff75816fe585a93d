/*
 * Keeps a process-wide registry of component creators, keyed by upper-cased class id, with program
 * ids mapped to class ids. CreateComponent takes the name from LEDGRA_CLASS, or else from its
 * argument. A path or a .so name is loaded with dlopen, and its exported entry function creates
 * the object. Any other name is looked up under the lock, and the creator is called after the lock
 * is released. Every failure is thrown as EError.
 */
#include "driver/ComponentFactory.h"

#include "driver/ILedgra.h"
#include "platform/LedgraErrors.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <dlfcn.h>

namespace Platform {
namespace {

struct Registry {
    QMutex lock;
    QHash<QString, ComponentCreator> byId; // keys upper-case
    QHash<QString, QString> progIds;       // program id -> class id
};

Registry& Reg() {
    // A function-local static is built on first use, and its construction is thread-safe.
    static Registry r;
    return r;
}

const QString kNotRegistered = QStringLiteral("Класс не зарегистрирован");

std::shared_ptr<ILedgra> CreateFromPlugin(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists())
        throw EError(QStringLiteral("Не найден указанный модуль. (%1)").arg(path));
    if (!fi.isReadable())
        throw EError(QStringLiteral("Отказано в доступе. (%1)").arg(path));
    void* handle =
        dlopen(QFile::encodeName(fi.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw EError(QStringLiteral("Не удается загрузить модуль: %1")
                         .arg(QString::fromLocal8Bit(dlerror())));
    auto create = reinterpret_cast<PluginCreateFn>(dlsym(handle, kPluginEntry));
    // A library without the entry function is reported as an unregistered class.
    if (!create)
        throw EError(kNotRegistered);
    ILedgra* object = create();
    if (!object)
        throw EError(QStringLiteral("Не удалось создать объект"));
    // The library stays loaded for the life of the process: the object's code lives there.
    return std::shared_ptr<ILedgra>(object);
}

} // namespace

void RegisterComponentClass(const QString& classId, const QString& progId,
                            ComponentCreator create) {
    Registry& r = Reg();
    QMutexLocker l(&r.lock);
    // Inserting the same id again, in any case, replaces the previous creator.
    r.byId.insert(classId.toUpper(), std::move(create));
    if (!progId.isEmpty())
        r.progIds.insert(progId.toUpper(), classId.toUpper());
}

void UnregisterComponentClass(const QString& classId) {
    Registry& r = Reg();
    QMutexLocker l(&r.lock);
    // Program ids that map to this id stay in the table, so they now lead to no creator and to
    // "Класс не зарегистрирован".
    r.byId.remove(classId.toUpper());
}

std::shared_ptr<ILedgra> CreateComponent(const QString& classId) {
    QString name = qEnvironmentVariable("LEDGRA_CLASS");
    if (name.isEmpty())
        name = classId;
    // Example: "/opt/x/libfoo.so" and "libfoo.so" load a plug-in, while "Ledgra.TLedgra" goes to
    // the registry.
    if (name.contains(QLatin1Char('/')) || name.endsWith(QLatin1String(".so")))
        return CreateFromPlugin(name);
    ComponentCreator create;
    {
        Registry& r = Reg();
        QMutexLocker l(&r.lock);
        QString key = name.toUpper();
        // Example: "ledgra.tledgra" becomes "LEDGRA.TLEDGRA" and then maps to the upper-cased
        // class id it was registered with.
        if (r.progIds.contains(key))
            key = r.progIds.value(key);
        // An unknown key yields an empty function, which the check below rejects.
        create = r.byId.value(key);
    }
    if (!create)
        throw EError(kNotRegistered);
    auto object = create();
    if (!object)
        throw EError(QStringLiteral("Не удалось создать объект"));
    return object;
}

} // namespace Platform

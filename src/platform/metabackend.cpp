/*
 * Loads the tag and web module once, when either accessor is first called, and keeps the outcome:
 * a backend from the module's entry function, or a message saying why there is none. Both
 * accessors read the same result, so a failed load is never retried.
 */
#include "platform/metabackend.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

namespace {

struct Loaded {
    IMetaBackend *backend = nullptr;
    QString error;
};

const Loaded &Module()
{
    static const Loaded loaded = [] {
        Loaded l;
        const QString path = QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kMetaModuleName);
        // Kept loaded for the life of the program: its objects outlive any scope here.
        void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            l.error = QStringLiteral("Kestrix cannot load %1: %2").arg(path, QString::fromLocal8Bit(::dlerror()));
            return l;
        }
        using Entry = IMetaBackend *(*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(module, kMetaModuleEntry));
        // A missing entry symbol and an entry that returns null both leave backend null with one
        // message.
        l.backend = entry ? entry() : nullptr;
        if (!l.backend)
            l.error = QStringLiteral("Kestrix cannot use %1.").arg(path);
        return l;
    }();
    return loaded;
}

} // namespace

IMetaBackend *MetaBackend() { return Module().backend; }

QString MetaBackendError() { return Module().error; }

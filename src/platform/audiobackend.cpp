/*
 * Loads the sound module from the program's folder on the first call and returns the backend its
 * entry function gives. It returns null when the module or its entry is missing.
 */
#include "platform/audiobackend.h"

#include "platform/logcategories.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

IAudioBackend *AudioBackend()
{
    // A function-local static is initialised once. A null result is kept as well, so a missing
    // module is not looked for again.
    static IAudioBackend *const backend = []() -> IAudioBackend * {
        const QString path = QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kAudioModuleName);
        // Kept loaded for the life of the program: its objects outlive any scope here.
        void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            qCInfo(lcPlatform, "No sound output: %s", ::dlerror());
            return nullptr;
        }
        using Entry = IAudioBackend *(*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(module, kAudioModuleEntry));
        if (!entry)
            qCInfo(lcPlatform, "No sound output: %s has no entry %s", qUtf8Printable(path), kAudioModuleEntry);
        return entry ? entry() : nullptr;
    }();
    return backend;
}

#include "platform/audiobackend.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

IAudioBackend *AudioBackend()
{
    static IAudioBackend *const backend = []() -> IAudioBackend * {
        const QString path = QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kAudioModuleName);
        // Kept loaded for the life of the program: its objects outlive any scope here.
        void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return nullptr;
        using Entry = IAudioBackend *(*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(module, kAudioModuleEntry));
        return entry ? entry() : nullptr;
    }();
    return backend;
}

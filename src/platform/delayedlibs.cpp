#include "platform/delayedlibs.h"

#include "settings/errors.h"

#include <QString>

#include <dlfcn.h>

namespace {

// The names the libraries are installed under (their sonames), the same as
// a link against them would record.
constexpr const char *CdioSoname = "libcdio_paranoia.so.2"; // brings libcdio_cdda and libcdio
constexpr const char *LameSoname = "libmp3lame.so.0";
constexpr const char *Mpg123Soname = "libmpg123.so.0";
constexpr const char *UdevSoname = "libudev.so.1";
constexpr const char *DiscidSoname = "libdiscid.so.0";
constexpr const char *FlacSoname = "libFLAC.so.12";

class Library {
public:
    explicit Library(const char *soname) : m_soname(soname)
    {
        // Never closed: the functions stay bound for the rest of the run.
        m_handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            throw KError(QStringLiteral("Kestrix cannot load the library %1: %2")
                             .arg(QString::fromLatin1(soname), QString::fromLocal8Bit(::dlerror())));
    }

    // A function of the library or of a library it depends on.
    template <typename Function>
    void bind(Function &function, const char *name) const
    {
        void *address = ::dlsym(m_handle, name);
        if (!address)
            throw KError(QStringLiteral("Kestrix cannot use the library %1: it has no function %2.")
                             .arg(QString::fromLatin1(m_soname), QString::fromLatin1(name)));
        function = reinterpret_cast<Function>(address);
    }

private:
    const char *m_soname;
    void *m_handle = nullptr;
};

// Opens `soname` and has `fill` bind the table's functions from it.
template <typename Table, typename Fill>
Table BindLibrary(const char *soname, Fill fill)
{
    const Library library(soname);
    Table table;
    fill(library, table);
    return table;
}

// The name after macro expansion (mpg123.h may map a function to a
// large-file variant under another name).
#define KESTRIX_NAME(name) #name
#define KESTRIX_BIND(name) library.bind(table.name, KESTRIX_NAME(name));
#define KESTRIX_FILL(FUNCTIONS) [](const Library &library, auto &table) { FUNCTIONS(KESTRIX_BIND) }

} // namespace

// A table is filled once, on its accessor's first call; a failed attempt
// leaves it unfilled, so a later call tries again.
const CdioLibrary &Cdio()
{
    static const CdioLibrary bound = BindLibrary<CdioLibrary>(CdioSoname, KESTRIX_FILL(KESTRIX_CDIO_FUNCTIONS));
    return bound;
}

const LameLibrary &Lame()
{
    static const LameLibrary bound = BindLibrary<LameLibrary>(LameSoname, KESTRIX_FILL(KESTRIX_LAME_FUNCTIONS));
    return bound;
}

const Mpg123Library &Mpg123()
{
    static const Mpg123Library bound = [] {
        const auto functions = BindLibrary<Mpg123Library>(Mpg123Soname, KESTRIX_FILL(KESTRIX_MPG123_FUNCTIONS));
        // Needed by mpg123 before 1.27; harmless after.
        if (functions.mpg123_init() != MPG123_OK)
            throw KError(QStringLiteral("Kestrix cannot start the library %1.").arg(QString::fromLatin1(Mpg123Soname)));
        return functions;
    }();
    return bound;
}

const UdevLibrary &Udev()
{
    static const UdevLibrary bound = BindLibrary<UdevLibrary>(UdevSoname, KESTRIX_FILL(KESTRIX_UDEV_FUNCTIONS));
    return bound;
}

const DiscidLibrary &Discid()
{
    static const DiscidLibrary bound =
        BindLibrary<DiscidLibrary>(DiscidSoname, KESTRIX_FILL(KESTRIX_DISCID_FUNCTIONS));
    return bound;
}

const FlacLibrary &Flac()
{
    static const FlacLibrary bound = BindLibrary<FlacLibrary>(FlacSoname, KESTRIX_FILL(KESTRIX_FLAC_FUNCTIONS));
    return bound;
}

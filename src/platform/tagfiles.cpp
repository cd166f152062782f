/*
 * Routes tag reading, writing and copying to the tag module that MetaBackend returns. When it
 * returns null, each call fails with MetaBackendError as the reason.
 */
#include "platform/tagfiles.h"

#include "platform/metabackend.h"

namespace {

bool NoModule(QString *error)
{
    if (error)
        *error = MetaBackendError();
    return false;
}

class TTagFileWriter final : public ITagWriter {
public:
    bool WriteTags(const QString &fileName, TTagFormat format, const TTrackTags &tags, QString *error) override
    {
        IMetaBackend *backend = MetaBackend();
        return backend ? backend->WriteTags(fileName, format, tags, error) : NoModule(error);
    }
};

} // namespace

ITagWriter &TagFileWriter()
{
    // A function-local static: one writer, built on first use, which looks the backend up again on
    // each call.
    static TTagFileWriter writer;
    return writer;
}

bool ReadTags(const QString &fileName, TTrackTags *tags, QString *error)
{
    IMetaBackend *backend = MetaBackend();
    return backend ? backend->ReadTags(fileName, tags, error) : NoModule(error);
}

bool CopyTags(const QString &from, const QString &to, QString *error)
{
    IMetaBackend *backend = MetaBackend();
    return backend ? backend->CopyTags(from, to, error) : NoModule(error);
}

QString CopyTagsUnlessUnsupported(const QString &from, const QString &to, QString *notice)
{
    // notice is written without a null check, so callers must pass one. A missing module is not
    // treated as an error, so the returned string stays empty.
    if (!MetaBackend()) {
        *notice = MetaBackendError();
        return {};
    }
    QString error;
    return CopyTags(from, to, &error) ? QString() : error;
}

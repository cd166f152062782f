// The AccurateRip look-up against a local stand-in of the service that
// serves database files the test writes: found, not known, malformed,
// unreachable and silent servers, and look-ups off the calling thread.
#include "platform/accurateriplookup.h"
#include "support/standinserver.h"
#include "support/waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

TAccurateRipDiscId DiscId()
{
    TDiscToc toc;
    toc.starts = {0, 5000, 12000};
    toc.audio = {true, true, true};
    toc.leadout = 20000;
    TAccurateRipDiscId id;
    AccurateRipDiscId(toc, &id);
    return id;
}

// Writes `bytes` where the service keeps the disc's file below `root`.
void Publish(const QString &root, const TAccurateRipDiscId &id, const QByteArray &bytes)
{
    const QString path = root + id.Path();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Record(const TAccurateRipDiscId &id, int confidence, quint32 checksum)
{
    QByteArray b(13 + 3 * 9, '\0');
    b[0] = 3;
    qToLittleEndian<quint32>(id.id1, b.data() + 1);
    qToLittleEndian<quint32>(id.id2, b.data() + 5);
    qToLittleEndian<quint32>(id.freedb, b.data() + 9);
    for (int t = 0; t < 3; ++t) {
        b[13 + t * 9] = static_cast<char>(confidence);
        qToLittleEndian<quint32>(checksum + t, b.data() + 13 + t * 9 + 1);
    }
    return b;
}

} // namespace

TEST(AccurateRipLookup, EachAnswerOfTheServiceComesToItsResult)
{
    using S = TAccurateRipLookupResult::Status;
    const TAccurateRipDiscId id = DiscId();
    QTemporaryDir root;
    StandInServer server;
    server.serveFolder(root.path());

    // Not there: the service's "not found".
    TAccurateRipLookupResult r = FetchAccurateRip(id, server.address(), 5000);
    EXPECT_EQ(r.status, S::NotFound) << r.message.toStdString();
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(QString::fromLatin1(server.requests.first().path), id.Path());

    Publish(root.path(), id, Record(id, 4, 0x100) + Record(id, 9, 0x200));
    r = FetchAccurateRip(id, server.address() + QStringLiteral("/"), 5000);
    ASSERT_EQ(r.status, S::Found) << r.message.toStdString();
    ASSERT_EQ(r.pressings.size(), 2);
    EXPECT_EQ(VerifyAccurateRip(r.pressings, id, 3, 0, 0x202).Text(), QStringLiteral("Accurate (confidence 9)"));

    // A damaged answer is no verdict.
    Publish(root.path(), id, Record(id, 4, 0x100).left(20));
    r = FetchAccurateRip(id, server.address(), 5000);
    EXPECT_EQ(r.status, S::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("cut short"))) << r.message.toStdString();

    server.answer(503, "busy");
    r = FetchAccurateRip(id, server.address(), 5000);
    EXPECT_EQ(r.status, S::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("503"))) << r.message.toStdString();

    // A server that takes the request and never answers ends at the limit.
    server.hang();
    QElapsedTimer clock;
    clock.start();
    r = FetchAccurateRip(id, server.address(), 1000);
    EXPECT_EQ(r.status, S::Failed);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(r.message.contains(QStringLiteral("did not answer"))) << r.message.toStdString();

    // Nobody listening: offline.
    server.close();
    r = FetchAccurateRip(id, server.address(), 5000);
    EXPECT_EQ(r.status, S::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("AccurateRip cannot be reached"))) << r.message.toStdString();
}

TEST(AccurateRipLookup, RunsOffTheCallingThreadAndALaterLookupReplacesAnEarlierOne)
{
    const TAccurateRipDiscId id = DiscId();
    QTemporaryDir root;
    Publish(root.path(), id, Record(id, 2, 0x300));
    StandInServer silent;
    silent.hang();
    StandInServer server;
    server.serveFolder(root.path());

    TAccurateRipLookup lookup;
    QList<TAccurateRipLookupResult> results;
    QObject::connect(&lookup, &TAccurateRipLookup::Finished, &lookup,
                     [&](const TAccurateRipLookupResult &r) { results.append(r); });
    lookup.Start(id, silent.address(), 3000);
    // The caller goes on while the server keeps it waiting.
    EXPECT_TRUE(lookup.Running());
    EXPECT_TRUE(waitFor([&] { return !silent.requests.isEmpty(); }, 3000));
    lookup.Start(id, server.address(), 3000);
    ASSERT_TRUE(waitFor([&] { return !results.isEmpty(); }, 8000));
    EXPECT_FALSE(lookup.Running());
    // Only the second look-up's answer arrives.
    QCoreApplication::processEvents();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first().status, TAccurateRipLookupResult::Status::Found);

    // Cancelled: no answer at all.
    lookup.Start(id, server.address(), 3000);
    lookup.Cancel();
    EXPECT_FALSE(waitFor([&] { return results.size() > 1; }, 500));
}

// The AccurateRip look-up against a local stand-in of the service that
// serves database files the test writes: found, not known, malformed,
// unreachable and silent servers, and look-ups off the calling thread.
#include "platform/accurateriplookup.h"
#include "support/accurateripfiles.h"
#include "support/standinserver.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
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

// One pressing of the three-track disc, each track with `confidence`.
QByteArray Record(const TAccurateRipDiscId &id, int confidence, quint32 checksum)
{
    return AccurateRipRecord(id, {{confidence, checksum}, {confidence, checksum + 1}, {confidence, checksum + 2}});
}

void Publish(const QString &root, const TAccurateRipDiscId &id, const QByteArray &bytes)
{
    ASSERT_TRUE(PublishAccurateRip(root, id, bytes));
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

TEST(AccurateRipLookup, AnAnswerLongerThanTheDiscsFileCanBeIsAbandoned)
{
    using S = TAccurateRipLookupResult::Status;
    const TAccurateRipDiscId id = DiscId();
    // A record per pressing: 13 bytes and 9 per track.
    EXPECT_EQ(AccurateRipFileLimit(3), kAccurateRipMaxPressings * (13 + 3 * 9));
    const QString tooLarge = QStringLiteral("AccurateRip sent an answer too large (over 40 KB); it was abandoned.");
    QTemporaryDir root;
    StandInServer server;
    server.serveFolder(root.path());

    // As many pressings as a disc's file may hold are all read; one more
    // is more than the database holds.
    Publish(root.path(), id, Record(id, 2, 0x100).repeated(kAccurateRipMaxPressings));
    TAccurateRipLookupResult r = FetchAccurateRip(id, server.address(), 5000);
    ASSERT_EQ(r.status, S::Found) << r.message.toStdString();
    EXPECT_EQ(r.pressings.size(), kAccurateRipMaxPressings);
    Publish(root.path(), id, Record(id, 2, 0x100).repeated(kAccurateRipMaxPressings + 1));
    r = FetchAccurateRip(id, server.address(), 5000);
    EXPECT_EQ(r.status, S::Failed);
    EXPECT_EQ(r.message, tooLarge);

    // Records of the disc without end, with no length or with one far too
    // large: the look-up fails at the limit and closes the connection.
    for (const auto how : {StandInServer::Endless::Unsized, StandInServer::Endless::Announced}) {
        server.answerEndlessly(how, Record(id, 2, 0x100));
        r = FetchAccurateRip(id, server.address(), 30000);
        EXPECT_EQ(r.status, S::Failed);
        EXPECT_EQ(r.message, tooLarge);
        EXPECT_TRUE(r.pressings.isEmpty());
        EXPECT_TRUE(waitFor([&] { return server.abandoned; }, 5000));
        EXPECT_LT(server.streamed, StandInServer::kEndlessBound);
    }
}

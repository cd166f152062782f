// The limit every web look-up sets on its answer, against a local stand-in
// that sends answers without end: they are read in pieces and abandoned as
// they pass the limit, with the connection closed and nothing kept.
#include "platform/metabackend.h"
#include "support/standinserver.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kLimit = 256 * 1024;
// What the web module reads at a time: an answer is given up within one
// piece of its limit.
constexpr qint64 kPiece = 64 * 1024;

THttpReply Get(const StandInServer &server)
{
    return MetaBackend()->HttpGet(server.address() + QStringLiteral("/answer"), "Kestrix-test", kLimit, 30000,
                                  nullptr);
}

} // namespace

TEST(AnswerLimit, AnAnswerWithoutEndIsAbandonedAsItPassesTheLimit)
{
    ASSERT_NE(MetaBackend(), nullptr) << MetaBackendError().toStdString();
    struct Case {
        const char *name;
        StandInServer::Endless how;
        qint64 mostTaken;
    } cases[] = {
        {"no length", StandInServer::Endless::Unsized, kLimit + kPiece},
        {"chunked", StandInServer::Endless::Chunked, kLimit + kPiece},
        // Given up on its header: not one byte of it is read.
        {"announced length", StandInServer::Endless::Announced, 0},
    };
    StandInServer server;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answerEndlessly(c.how);
        const THttpReply reply = Get(server);
        EXPECT_TRUE(reply.tooLarge);
        EXPECT_FALSE(reply.timedOut);
        EXPECT_EQ(reply.error, QStringLiteral("answer too large (over 256 KB)"));
        EXPECT_TRUE(reply.body.isEmpty());
        EXPECT_LE(reply.received, c.mostTaken);
        EXPECT_TRUE(waitFor([&] { return server.abandoned; }, 5000));
        EXPECT_LT(server.streamed, StandInServer::kEndlessBound);
    }
}

TEST(AnswerLimit, AnAnswerOfTheLimitIsTakenWhole)
{
    ASSERT_NE(MetaBackend(), nullptr) << MetaBackendError().toStdString();
    StandInServer server;
    server.answer(200, QByteArray(kLimit, 'a'));
    THttpReply reply = Get(server);
    EXPECT_FALSE(reply.tooLarge);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, QByteArray(kLimit, 'a'));
    EXPECT_TRUE(reply.error.isEmpty()) << reply.error.toStdString();

    server.answer(200, QByteArray(kLimit + 1, 'a'));
    reply = Get(server);
    EXPECT_TRUE(reply.tooLarge);
    EXPECT_TRUE(reply.body.isEmpty());
    EXPECT_EQ(reply.received, 0);
}

// The message a later start hands over, and the socket it goes through, in
// one process: the sender runs on a thread of its own, as a second program
// would block in its own process.
#include "app/instancechannel.h"
#include "app/startoptions.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds a 9-byte header: the four-byte mark, one version byte, then the body length as a
// big-endian 32-bit number. A length of 23 gives the bytes 0, 0, 0, 23.
QByteArray header(char version, quint32 length)
{
    QByteArray out("KXIR");
    out.append(version);
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return out;
}

// Version 1 with the body's real length, so only the body decides whether a case is read or
// refused.
QByteArray withBody(const QByteArray &body) { return header(1, quint32(body.size())) + body; }

TEST(InstanceMessage, RequestsComeBackAsTheyWereSent)
{
    // The cases cover an empty request, a single path containing a space, paths with quotes, a
    // hash, a leading dash, non-ASCII letters, a line break and '=', a disc image with a track
    // list and rip format, and runs that carry their own settings.
    const QList<InstanceRequest> requests = {
        {},
        {QStringLiteral("encode"), {QStringLiteral("/music/a b.wav")}, {}, {}, {}, {}},
        {QStringLiteral("decode"),
         {QStringLiteral("/m/\"quoted\" #1?.mp3"), QStringLiteral("/m/-leading dash.mp3"),
          QStringLiteral("/m/Ünïcödé ♫.mp3"), QStringLiteral("/m/line\nbreak=and equals.mp3"),
          QStringLiteral("/m/folder")},
         QStringLiteral("yes"), {}, {}, {}},
        {{}, {}, {}, QStringLiteral("/discs/album.cue"), QStringLiteral("1,3-5"), QStringLiteral("wav")},
        {QStringLiteral("encode"), {QStringLiteral("/a.wav")}, QStringLiteral("skip"), QStringLiteral("/d.cue"),
         QStringLiteral("all"), QStringLiteral("mp3")},
        // A run's own options; empty LAME options are options too (none).
        {QStringLiteral("encode"), {QStringLiteral("/lib")}, {}, {}, {}, {}, QStringLiteral("/out/mp3"), {}, true,
         true, QString(), 3},
        {{}, {}, {}, QStringLiteral("/d.cue"), QStringLiteral("2"), {}, QStringLiteral("/rips"),
         QStringLiteral("%album%/%track% - %title%"), false, true, QStringLiteral("-V 2 --tt \"x=y\""), 0},
    };
    // Each request must round-trip: its header gives the whole message size, it parses, and it
    // compares equal to what was sent.
    for (const InstanceRequest &request : requests) {
        const QByteArray message = EncodeInstanceRequest(request);
        QString error;
        EXPECT_EQ(InstanceRequestSize(message, &error), message.size());
        InstanceRequest back;
        ASSERT_TRUE(ParseInstanceRequest(message, &back, &error)) << error.toStdString();
        EXPECT_EQ(back, request) << message.toStdString();
    }
}

TEST(InstanceMessage, OnlyAWholeWellFormedRequestIsRead)
{
    // Two NUL-terminated key=value fields, 11 plus 12 bytes. Literals with embedded NULs carry
    // explicit lengths because a plain C string would end at the first NUL.
    const QByteArray good = withBody(QByteArray("run=encode\0path=/a.wav\0", 23));
    // Each case breaks one rule of the format, from the mark and version in the header to the
    // syntax, keys, values and limits of single fields. The last case holds a field of `path=/`
    // plus kMaxInstanceField more bytes.
    const struct {
        const char *what;
        QByteArray message;
    } cases[] = {
        {"not our mark", QByteArray("GET / HTTP/1.0\r\n\r\n")},
        {"another version", header(2, 0)},
        {"a body over the limit", header(1, quint32(kMaxInstanceBody + 1))},
        {"cut short", good.left(good.size() - 3)},
        {"bytes after it", good + "x"},
        {"a field without its end", withBody("run=encode")},
        {"an unknown field", withBody(QByteArray("exec=/bin/sh\0", 13))},
        {"a field without a key", withBody(QByteArray("=/a.wav\0", 8))},
        {"a field without a value", withBody(QByteArray("path\0", 5))},
        {"an empty value", withBody(QByteArray("path=\0", 6))},
        {"a relative name", withBody(QByteArray("path=a.wav\0", 11))},
        {"a relative image", withBody(QByteArray("cd-image=x.cue\0", 15))},
        {"a run that is no choice", withBody(QByteArray("run=play\0", 9))},
        {"two runs", withBody(QByteArray("run=encode\0run=decode\0", 22))},
        {"an overwrite that is no choice", withBody(QByteArray("overwrite=always\0", 17))},
        {"a track list that is none", withBody(QByteArray("rip=1-x\0", 8))},
        {"a rip format that is none", withBody(QByteArray("rip-as=ogg\0", 11))},
        {"a relative output folder", withBody(QByteArray("output-dir=out\0", 15))},
        {"no jobs", withBody(QByteArray("jobs=0\0", 7))},
        {"too many jobs", withBody(QByteArray("jobs=33\0", 8))},
        {"jobs that are no number", withBody(QByteArray("jobs=two\0", 9))},
        {"a keep-tree that is no choice", withBody(QByteArray("keep-tree=yes\0", 14))},
        {"an empty name pattern", withBody(QByteArray("name-pattern=\0", 14))},
        {"bytes that are not UTF-8", withBody(QByteArray("path=/a\xff\xfe.wav\0", 14))},
        {"an overlong UTF-8 slash", withBody(QByteArray("path=\xc0\xaf" "a.wav\0", 13))},
        {"a field over the limit", withBody("path=/" + QByteArray(kMaxInstanceField, 'a') + '\0')},
    };
    // Every case must be refused with a reason to give back, never taken silently.
    for (const auto &c : cases) {
        InstanceRequest request;
        QString error;
        EXPECT_FALSE(ParseInstanceRequest(c.message, &request, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // The good message, which every cut or altered case is built from, does parse, so each refusal
    // comes from that case's flaw.
    InstanceRequest request;
    QString error;
    EXPECT_TRUE(ParseInstanceRequest(good, &request, &error)) << error.toStdString();
}

TEST(InstanceMessage, ItsSizeIsKnownFromItsHeader)
{
    const QByteArray message =
        EncodeInstanceRequest({QStringLiteral("encode"), {QStringLiteral("/a.wav")}, {}, {}, {}, {}});
    QString error;
    // -1 means not enough bytes yet: nothing, or a header one byte short.
    EXPECT_EQ(InstanceRequestSize({}, &error), -1);
    EXPECT_EQ(InstanceRequestSize(message.left(kInstanceHeaderSize - 1), &error), -1);
    // The header alone is enough to know the full message size, body included.
    EXPECT_EQ(InstanceRequestSize(message.left(kInstanceHeaderSize), &error), message.size());
    // A wrong mark is refused from its first byte, without waiting for more.
    EXPECT_EQ(InstanceRequestSize("X", &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

TEST(InstanceMessage, AStartNamesItsFilesFromItsOwnFolder)
{
    const StartOptions options = ParseStartOptions({QStringLiteral("kestrix"), QStringLiteral("--encode"),
                                                    QStringLiteral("--overwrite"), QStringLiteral("yes"),
                                                    QStringLiteral("a b.wav"), QStringLiteral("../up/c.wav"),
                                                    QStringLiteral("/abs/d.wav"), QStringLiteral("--cd-image"),
                                                    QStringLiteral("disc.cue"), QStringLiteral("--rip"),
                                                    QStringLiteral("2-3")});
    // Relative names are resolved against the start's working folder and cleaned, so ../up/c.wav
    // from /home/u/music becomes /home/u/up/c.wav. Absolute names and the disc image follow the
    // same rule.
    const InstanceRequest request = RequestFromStartOptions(options, QStringLiteral("/home/u/music"));
    EXPECT_EQ(request.run, QStringLiteral("encode"));
    EXPECT_EQ(request.paths, (QStringList{QStringLiteral("/home/u/music/a b.wav"), QStringLiteral("/home/u/up/c.wav"),
                                          QStringLiteral("/abs/d.wav")}));
    EXPECT_EQ(request.overwrite, QStringLiteral("yes"));
    EXPECT_EQ(request.cdImage, QStringLiteral("/home/u/music/disc.cue"));
    EXPECT_EQ(request.rip, QStringLiteral("2-3"));
    // What it makes, the running program reads.
    InstanceRequest back;
    QString error;
    // The request built from the command line must also survive encoding and parsing.
    ASSERT_TRUE(ParseInstanceRequest(EncodeInstanceRequest(request), &back, &error)) << error.toStdString();
    EXPECT_EQ(back, request);
}

TEST(InstanceMessage, HeadlessAndNewInstanceStartsRunOnTheirOwn)
{
    // handsOver says whether a start with these arguments passes its request to a running program
    // instead of running itself.
    const struct {
        QStringList arguments;
        bool handsOver;
    } cases[] = {
        {{}, true},
        {{QStringLiteral("--encode"), QStringLiteral("a.wav")}, true},
        {{QStringLiteral("--cd-image"), QStringLiteral("a.cue"), QStringLiteral("--rip"), QStringLiteral("all")}, true},
        {{QStringLiteral("--encode"), QStringLiteral("--close-when-done"), QStringLiteral("a.wav")}, false},
        {{QStringLiteral("--decode"), QStringLiteral("--batch"), QStringLiteral("a.mp3")}, false},
        {{QStringLiteral("--new-instance"), QStringLiteral("a.wav")}, false},
        // Rip settings belong to a window of its own.
        {{QStringLiteral("--rip"), QStringLiteral("all"), QStringLiteral("--paranoia"), QStringLiteral("on")}, false},
        {{QStringLiteral("--rip"), QStringLiteral("all"), QStringLiteral("--test-and-copy"), QStringLiteral("off")}, false},
    };
    // Each argument list must parse without error, so only the hand-over decision is being tested.
    for (const auto &c : cases) {
        const StartOptions options = ParseStartOptions(QStringList{QStringLiteral("kestrix")} + c.arguments);
        ASSERT_TRUE(options.error.isEmpty()) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(HandsOverToRunningProgram(options), c.handsOver) << c.arguments.join(u' ').toStdString();
    }
}

// A place in a private folder, and a second start on a thread of its own.
class InstancePlace : public ::testing::Test {
protected:
    // The socket's place comes from the test's private folder and a program folder path; another
    // program folder gives another place.
    QString socketPath() const { return TInstanceChannel::SocketPath(m_dir.path(), QStringLiteral("/opt/kestrix")); }

    // Runs `send` as another start would, while this thread's event loop
    // serves the listening channel; returns once it is over.
    template <typename F>
    void asOtherStart(F send)
    {
        // It is atomic because the other thread writes it while this thread reads it inside
        // waitFor.
        std::atomic<bool> done = false;
        std::thread other([&] {
            send();
            done = true;
        });
        // waitFor keeps this thread's event loop turning, so the listening channel can accept and
        // answer while the other thread blocks in its exchange; it gives up after 20 seconds.
        EXPECT_TRUE(waitFor([&] { return done.load(); }, 20000));
        other.join();
    }

    // Sends `message` as it is from another start: whether it got an
    // answer, and what the answer said.
    bool sendFromOtherStart(const QByteArray &message, bool *taken, QString *reason)
    {
        bool answered = false;
        // Exchange waits up to 5000 ms. It returns whether an answer came, and fills in whether
        // the request was taken and the reason given.
        asOtherStart([&] { answered = TInstanceChannel::Exchange(socketPath(), message, 5000, taken, reason); });
        return answered;
    }

    bool takenFromOtherStart(const QByteArray &message)
    {
        bool taken = false;
        QString reason;
        // True only when an answer came and it said the request was taken.
        return sendFromOtherStart(message, &taken, &reason) && taken;
    }

    // Takes the place with `channel` and counts the requests it reads.
    void listenCounting(TInstanceChannel &channel, int *received)
    {
        QString message;
        // claimOrHandOver with an empty request must win the place here; the message explains a
        // failure.
        ASSERT_EQ(channel.claimOrHandOver({}, &message), TInstanceChannel::Outcome::Listening)
            << message.toStdString();
        channel.startAccepting();
        // The request count goes up only through requestReceived, which fires from this thread's
        // event loop while a sender waits.
        QObject::connect(&channel, &TInstanceChannel::requestReceived, [received] { ++*received; });
    }

    QTemporaryDir m_dir;
};

TEST_F(InstancePlace, TheSecondStartHandsItsRequestToTheFirst)
{
    TInstanceChannel first(socketPath());
    QString message;
    ASSERT_EQ(first.claimOrHandOver({}, &message), TInstanceChannel::Outcome::Listening) << message.toStdString();
    QList<InstanceRequest> received;
    // The handler is connected before startAccepting, so no request can arrive unseen.
    QObject::connect(&first, &TInstanceChannel::requestReceived,
                     [&](const InstanceRequest &request) { received << request; });
    first.startAccepting();
    // Only the user can reach the socket.
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(socketPath()).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // No permission bits for group or others remain on the socket file.
    EXPECT_EQ(status.st_mode & 077, 0u);

    // The files it names are there: the program takes only what it can carry out.
    QTemporaryDir music;
    QFile(music.filePath("a b.wav")).open(QIODevice::WriteOnly);
    // Both a file and a folder may be named, and both exist, so the request is taken as sent.
    const InstanceRequest request{QStringLiteral("encode"), {music.filePath("a b.wav"), music.path()}, {}, {}, {}, {}};
    // The start value is one the exchange should never yield, so an outcome that was never set
    // fails the check.
    TInstanceChannel::Outcome outcome = TInstanceChannel::Outcome::Unavailable;
    asOtherStart([&] {
        TInstanceChannel second(socketPath());
        QString why;
        outcome = second.claimOrHandOver(request, &why);
    });
    EXPECT_EQ(outcome, TInstanceChannel::Outcome::HandedOver);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), request);

    // Once the first gives the place up, the next start takes it.
    first.close();
    EXPECT_FALSE(QFile::exists(socketPath()));
    EXPECT_FALSE(QFile::exists(socketPath() + QStringLiteral(".lock")));
    TInstanceChannel next(socketPath());
    EXPECT_EQ(next.claimOrHandOver({}, &message), TInstanceChannel::Outcome::Listening) << message.toStdString();
}

TEST_F(InstancePlace, ASocketACrashLeftDoesNotStopAStart)
{
    // A program killed while listening leaves its socket file; nobody listens on it.
    const QByteArray path = QFile::encodeName(socketPath());
    {
        // A socket is bound and listened on, then closed without removing its file, which leaves
        // the file on disk with no listener behind it. The zeroed address supplies the path's
        // terminating NUL.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(socketPath()));
    // The leftover file must not make this start believe another program holds the place.
    TInstanceChannel start(socketPath());
    int received = 0;
    listenCounting(start, &received);
    EXPECT_TRUE(takenFromOtherStart(EncodeInstanceRequest({})));
    EXPECT_EQ(received, 1);
}

// What the program cannot read, and what it could not carry out: a name
// that is not text, one that is not there, a named pipe or a device where a
// file or folder goes (reading one would hold the program for ever). Each is
// answered as refused, with why, and nothing reaches the window; the
// program goes on taking requests.
TEST_F(InstancePlace, ARefusedRequestIsAnsweredSoAndTheProgramListensOn)
{
    // Each refused request gets the exact reason back. None reaches requestReceived, and the same
    // channel keeps serving afterwards.
    TInstanceChannel first(socketPath());
    int received = 0;
    listenCounting(first, &received);
    QTemporaryDir files;
    const QString fifo = files.filePath("pipe.wav");
    // A named pipe where a file is expected; opening it to read would block until a writer
    // appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Helpers build a request that encodes one path, or one that rips all tracks of one disc
    // image.
    const auto encode = [](const QString &path) {
        return EncodeInstanceRequest({QStringLiteral("encode"), {path}, {}, {}, {}, {}});
    };
    const auto image = [](const QString &path) {
        return EncodeInstanceRequest({{}, {}, {}, path, QStringLiteral("all"), {}});
    };
    const struct {
        QByteArray message;
        QString reason;
    } cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", "not a message of this program"},
        {withBody(QByteArray("exec=/bin/sh\0", 13)), "unknown field \"exec\""},
        {header(7, 0), "message version 7, this program reads 1"},
        {withBody(QByteArray("path=/a\xff\xfe.wav\0", 14)), "path is not UTF-8 text"},
        {encode(fifo), "\"" + fifo + "\" is a named pipe, not a file or folder."},
        {encode("/dev/null"), "\"/dev/null\" is a device, not a file or folder."},
        {encode(files.filePath("gone.wav")), "\"" + files.filePath("gone.wav") + "\" does not exist."},
        {image("/dev/zero"), "The disc image \"/dev/zero\" is a device, not a file."},
        {image(files.path()), "The disc image \"" + files.path() + "\" is a folder, not a file."},
    };
    // Every case is answered, so the sender is not left waiting, but none is taken.
    for (const auto &c : cases) {
        // taken starts as true so the check sees the channel set it to false.
        bool taken = true;
        QString reason;
        EXPECT_TRUE(sendFromOtherStart(c.message, &taken, &reason)) << c.reason.toStdString();
        EXPECT_FALSE(taken) << c.reason.toStdString();
        EXPECT_EQ(reason, c.reason);
    }
    // The start that was refused is told why.
    TInstanceChannel::Outcome outcome = TInstanceChannel::Outcome::HandedOver;
    QString why;
    asOtherStart([&] {
        TInstanceChannel second(socketPath());
        outcome = second.claimOrHandOver({QStringLiteral("encode"), {fifo}, {}, {}, {}, {}}, &why);
    });
    EXPECT_EQ(outcome, TInstanceChannel::Outcome::Refused);
    EXPECT_TRUE(why.contains(fifo)) << why.toStdString();
    // None of the refused requests, nor the refused start, reached the handler.
    EXPECT_EQ(received, 0);

    // After all the refusals the same channel still takes an empty request and a folder.
    EXPECT_TRUE(takenFromOtherStart(EncodeInstanceRequest({})));
    EXPECT_TRUE(takenFromOtherStart(encode(files.path())));
    EXPECT_EQ(received, 2);
}

TEST_F(InstancePlace, AProgramThatDoesNotAnswerLetsTheStartGoOn)
{
    // It holds the place but never reads (still starting, or hung).
    TInstanceChannel first(socketPath());
    QString message;
    // The first program claims the place but never calls startAccepting, and this thread's loop is
    // not served, so nothing reads what arrives.
    ASSERT_EQ(first.claimOrHandOver({}, &message), TInstanceChannel::Outcome::Listening);
    TInstanceChannel second(socketPath());
    // A 300 ms limit makes the second start give up with NoAnswer. It does not take the place
    // either, and the first keeps listening.
    EXPECT_EQ(second.claimOrHandOver({}, &message, 300), TInstanceChannel::Outcome::NoAnswer);
    EXPECT_FALSE(second.listening());
    EXPECT_TRUE(first.listening());
}

// The socket goes only where nobody else can put one in its place: a
// folder of the user's own that only the user may enter. Anywhere else no
// program listens and no start sends; each runs on its own.
TEST(InstanceRuntimeFolder, OnlyAFolderOfTheUsersAloneHoldsTheSocket)
{
    QTemporaryDir tmp;
    const QString privateFolder = tmp.filePath("private");
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    // The private folder is owner-only and serves as the link target in the last case.
    ASSERT_EQ(::chmod(QFile::encodeName(privateFolder).constData(), 0700), 0);
    const struct {
        const char *name;
        mode_t mode;
        bool otherOwner;
        bool link;
    } cases[] = {
        {"anyone may write it", 01777, false, false},
        {"the group may enter it", 0750, false, false},
        {"another user's", 0700, true, false},
        {"a link to a private folder", 0700, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tmp.filePath(QString::fromLatin1(c.name));
        const QByteArray name = QFile::encodeName(folder);
        // The link leads to a folder that would be accepted, but the link itself must be refused.
        if (c.link) {
            ASSERT_EQ(::symlink(QFile::encodeName(privateFolder).constData(), name.constData()), 0);
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
        }
        if (c.otherOwner) {
            // Changing the owner needs root, so that case is skipped for other users.
            if (::geteuid() != 0)
                continue;
            ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
        }
        // The environment is set only around RuntimeFolder() and then restored, so later cases and
        // tests see the original value.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", name);
        const QString socket = TInstanceChannel::SocketPath(TInstanceChannel::RuntimeFolder(), QStringLiteral("/opt/a"));
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
        // The socket is placed inside the unsafe folder, so the refusal below comes from the
        // claim, not from RuntimeFolder.
        ASSERT_TRUE(socket.startsWith(folder + u'/')) << socket.toStdString();
        TInstanceChannel channel(socket);
        QString message;
        // The claim is Unavailable with a message that names the folder, and nothing at all is
        // created in it.
        EXPECT_EQ(channel.claimOrHandOver({}, &message), TInstanceChannel::Outcome::Unavailable);
        EXPECT_TRUE(message.contains(folder)) << message.toStdString();
        EXPECT_FALSE(channel.listening());
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

TEST(InstanceRuntimeFolder, TheSessionsFolderElseAPrivateOne)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir session;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session.path()));
    // A usable session folder is taken as it is.
    EXPECT_EQ(TInstanceChannel::RuntimeFolder(), session.path());

    // An empty, relative or missing session folder falls back to one under the temp folder, named
    // after the effective user ID. It must be owned by that user with no group or other bits;
    // lstat checks the entry itself, not what a link there would lead to.
    for (const QByteArray &unusable : {QByteArray(), QByteArray("relative/run"), QByteArray("/nonexistent/run")}) {
        qputenv("XDG_RUNTIME_DIR", unusable);
        const QString folder = TInstanceChannel::RuntimeFolder();
        EXPECT_EQ(folder, QDir::tempPath() + QStringLiteral("/kestrix-%1").arg(::geteuid())) << unusable.toStdString();
        struct stat status;
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 077, 0u);
        EXPECT_EQ(status.st_uid, ::geteuid());
    }
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);

    // Another program folder, another place; too long a name, none.
    EXPECT_NE(TInstanceChannel::SocketPath(session.path(), QStringLiteral("/opt/a")),
              TInstanceChannel::SocketPath(session.path(), QStringLiteral("/opt/b")));
    // A folder name too long for a Unix socket address, or an empty one, gives no socket path at
    // all.
    EXPECT_TRUE(
        TInstanceChannel::SocketPath(QStringLiteral("/") + QString(120, u'x'), QStringLiteral("/opt/a")).isEmpty());
    EXPECT_TRUE(TInstanceChannel::SocketPath(QString(), QStringLiteral("/opt/a")).isEmpty());
}

} // namespace

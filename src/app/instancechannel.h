#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct StartOptions;
class QSocketNotifier;

// What a start hands to the program that already runs for the same user and
// program folder: its files and folders, and what it asks to run.
struct InstanceRequest {
    QString run;       // "", "encode" or "decode"
    QStringList paths; // absolute, in the order given
    QString overwrite; // "", "ask", "yes" or "skip"
    QString cdImage;   // absolute, or empty
    QString rip;       // the track list after --rip ("all", "1,3-5"), or empty
    QString ripAs;     // "", "wav", "mp3" or "flac"
    // For the run or rip it asks for, in place of the settings.
    QString outputDir = {};   // absolute, or empty
    QString namePattern = {}; // the rip's naming pattern, or empty
    bool keepTree = false;
    bool lameOptionsGiven = false;
    QString lameOptions = {}; // may be empty: no custom options for this run
    int jobs = 0;        // 1..32, 0: as the settings say

    bool operator==(const InstanceRequest &) const = default;
    bool asksForRun() const { return !run.isEmpty() || !cdImage.isEmpty() || !rip.isEmpty(); }
};

// Whether a start goes to the program already running. A headless start
// (--close-when-done, --batch) runs on its own: its caller waits for its
// exit status and its messages, which only the program doing the work has.
// So does a start with --new-instance, and one whose CD options cannot be
// understood (it reports them itself).
bool HandsOverToRunningProgram(const StartOptions &options);

// The request a start's options make; relative names are taken from `currentDir`.
InstanceRequest RequestFromStartOptions(const StartOptions &options, const QString &currentDir);

// Why the running program does not take `request`, for the start to say:
// a file or folder it names is not there, or is neither (a named pipe or a
// device would hold the program that opened it), or its disc image is not
// a plain file. Empty when it takes it.
QString HandedRequestProblem(const InstanceRequest &request);

// The message on the socket comes from outside the program, so it is small,
// versioned and read strictly; nothing in it is run, it only names files and
// one of the runs the command line offers.
//
// Request:  "KXIR" | version (1 byte, 1) | body length (4 bytes, big-endian) | body
// The body is a sequence of fields "key=value", each ended by a NUL byte (no
// argument of a command line can hold one), in UTF-8. Keys: run (encode,
// decode), path (an absolute name; any number), overwrite (ask, yes, skip),
// cd-image (an absolute name), rip (as after --rip), rip-as (wav, mp3,
// flac), output-dir (an absolute name), name-pattern, keep-tree (1),
// lame-options (the only field that may be empty), jobs (1 to 32); each
// but path at most once. Anything else refuses the whole message.
// Answer:   "KXIA" | 0 (taken) or 1 (refused) | reason length (4 bytes) | reason in UTF-8
constexpr qsizetype kInstanceHeaderSize = 9;
constexpr qsizetype kMaxInstanceBody = 4 * 1024 * 1024; // more than a command line can hold
constexpr qsizetype kMaxInstanceField = 64 * 1024;
constexpr qsizetype kMaxInstanceReason = 4096;

QByteArray EncodeInstanceRequest(const InstanceRequest &request);
// How long the whole message is that `received` begins: -1 while its header
// is not all there; 0 with `error` set when it is not a request this
// program reads (wrong mark or version, a body over the limit).
qsizetype InstanceRequestSize(const QByteArray &received, QString *error);
// Reads one whole message (header and body, nothing after it).
bool ParseInstanceRequest(const QByteArray &message, InstanceRequest *request, QString *error);

QByteArray EncodeInstanceAnswer(bool taken, const QString &reason);
// -1 while incomplete, else the answer's size; 0 with `error` set when malformed.
qsizetype InstanceAnswerSize(const QByteArray &received, QString *error);
bool ParseInstanceAnswer(const QByteArray &message, bool *taken, QString *reason, QString *error);

// One program per user and program folder. The first start takes the place:
// it holds a lock on a file in the user's runtime folder for as long as it
// runs (the system lets go of it when the program ends, even by a crash) and
// listens on a local socket beside it, which only the user can reach. A
// later start finds the lock taken and hands its request over the socket.
//
// Plain POSIX sockets and a socket notifier, not Qt Network: the program
// keeps that library out of its start.
class TInstanceChannel : public QObject {
    Q_OBJECT
public:
    // The folder the socket goes in: $XDG_RUNTIME_DIR when it names one,
    // else a folder made for the user alone in the temporary folder; empty
    // when there is none to be had. claimOrHandOver uses it only when it is
    // the user's own and nobody else may enter it.
    static QString RuntimeFolder();
    // The socket for this user and `programDir` in `runtimeFolder`; empty
    // when `runtimeFolder` is empty or the name would be too long for a socket.
    static QString SocketPath(const QString &runtimeFolder, const QString &programDir);

    explicit TInstanceChannel(const QString &socketPath, QObject *parent = nullptr);
    ~TInstanceChannel() override;

    enum class Outcome {
        Listening,  // this program holds the place now
        HandedOver, // the running program took the request
        Refused,    // the running program would not take it (message says why)
        NoAnswer,   // a program holds the place but did not answer in time
        Unavailable // no place to be had (no runtime folder, or one others may
                    // enter; the socket held by another user; a socket error)
    };
    // Takes the place when no program holds it (a socket a crashed program
    // left is replaced), else hands `request` to the program that does and
    // waits at most `timeoutMs` for its answer. The socket's folder must be
    // the user's alone, and the program listening one of the user's own
    // processes: else nothing is sent.
    Outcome claimOrHandOver(const InstanceRequest &request, QString *message, int timeoutMs = 10000);

    // Requests are handed on (requestReceived) from now on. Until then they
    // are read and answered as soon as the event loop runs, and held: a
    // start must not wait for this program's window to be up (ten starts at
    // once make that slow), only for its answer.
    void startAccepting();
    // Gives the place up: the socket goes, and the next start takes the place.
    void close();
    bool listening() const { return m_listener >= 0; }

    // Sends `message` as it is and reads the answer: false when the socket
    // cannot be reached or gives no well-formed answer in time.
    static bool Exchange(const QString &socketPath, const QByteArray &message, int timeoutMs, bool *taken,
                         QString *reason);

Q_SIGNALS:
    // A well-formed request from a process of this user, which the program
    // can carry out (HandedRequestProblem); it has been answered.
    void requestReceived(const InstanceRequest &request);

private:
    class Connection;
    QString lockFile() const;
    bool listen(QString *message);
    void acceptConnections();
    void readFrom(Connection *connection);
    void drop(Connection *connection);

    QString m_socketPath;
    int m_lock = -1;
    int m_listener = -1;
    QSocketNotifier *m_listenerNotifier = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
    bool m_delivering = false;
    QList<InstanceRequest> m_held;
};

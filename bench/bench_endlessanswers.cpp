// Rips a generated disc image of three 30-second tracks to WAV through the
// program's command line with both web look-ups on (track names from
// MusicBrainz, the AccurateRip check), each against a local server:
//   endless  answers every request with a body that never ends, as fast as
//            the program takes it
//   plain    answers every request at once with "not found"
// and compares the ripping program's peak memory in the two runs: an answer
// without end is given up at its limit, so the rip's memory stays what it
// is against a plain server but for the most a look-up takes before it gives
// up (MusicBrainz's 4 MB). Targets: ratio endless / plain <= 1.25, peak
// under 60 MB. Prints the figures and the ratio; exits 1 when a target is
// missed.
#include "benchimage.h"
#include "benchrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTracks = 3;
constexpr int kTrackSectors = 75 * 30;

// An HTTP server on 127.0.0.1 in threads of its own (the benchmark waits
// for the program meanwhile). It lives as long as the benchmark.
class LocalServer {
public:
    explicit LocalServer(bool endless) : m_endless(endless)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), size) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &size) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        std::thread([fd = m_fd, endless = m_endless, sent = m_sent] {
            for (int client; (client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
                std::thread(Serve, client, endless, sent).detach();
        }).detach();
    }

    bool Listening() const { return m_port != 0; }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    long long Sent() const { return m_sent->load(); }

private:
    static void Serve(int client, bool endless, std::shared_ptr<std::atomic<long long>> sent)
    {
        // The request's head; its content does not matter.
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n") && request.size() < 65536) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        if (!endless) {
            const char reply[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
        } else {
            const char head[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
            ::send(client, head, sizeof head - 1, MSG_NOSIGNAL);
            const QByteArray piece(64 * 1024, ' ');
            for (ssize_t n; (n = ::send(client, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL)) > 0;)
                *sent += n;
        }
        ::close(client);
    }

    bool m_endless;
    int m_fd = -1;
    quint16 m_port = 0;
    std::shared_ptr<std::atomic<long long>> m_sent = std::make_shared<std::atomic<long long>>(0);
};

QByteArray Settings(const LocalServer &server)
{
    const QByteArray address = server.Address().toLatin1();
    return "[MusicBrainz]\r\nLook Up=1\r\nServer=" + address + "\r\nTimeout=20\r\n[AccurateRip]\r\nLook Up=1\r\nServer="
           + address + "\r\nTimeout=20\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    if (!benchimage::WriteBin(dir.filePath(QStringLiteral("disc.bin")), kTracks * kTrackSectors, kTrackSectors)
        || !benchimage::WriteFile(dir.filePath(QStringLiteral("disc.cue")),
                                  benchimage::CueSheet(kTracks, kTrackSectors))) {
        std::fprintf(stderr, "bench_endlessanswers: cannot write the image\n");
        return 1;
    }
    LocalServer endless(true);
    LocalServer plain(false);
    if (!endless.Listening() || !plain.Listening()) {
        std::fprintf(stderr, "bench_endlessanswers: cannot listen on 127.0.0.1\n");
        return 1;
    }
    dir.mkpath(QStringLiteral("home"));
    const QString home = dir.filePath(QStringLiteral("home"));
    const QStringList env{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HOME=") + home,
                          QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share"),
                          QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config")};
    const auto rip = [&](const LocalServer &server) {
        const QString exe = benchrun::ProgramCopy(dir, Settings(server));
        if (exe.isEmpty())
            return benchrun::RunResult{};
        const benchrun::RunResult r = benchrun::Run(
            exe,
            {QStringLiteral("--cd-image"), dir.filePath(QStringLiteral("disc.cue")), QStringLiteral("--rip"),
             QStringLiteral("all"), QStringLiteral("--rip-as"), QStringLiteral("wav"), QStringLiteral("--paranoia"),
             QStringLiteral("off"), QStringLiteral("--overwrite"), QStringLiteral("yes"),
             QStringLiteral("--close-when-done")},
            dir.path(), env);
        QDir folder(dir.filePath(QStringLiteral("app")));
        const QStringList wavs = folder.entryList({QStringLiteral("*.wav")}, QDir::Files);
        if (r.ok && wavs.size() != kTracks)
            std::fprintf(stderr, "bench_endlessanswers: the rip left %lld files\n", static_cast<long long>(wavs.size()));
        for (const QString &w : wavs)
            folder.remove(w);
        return wavs.size() == kTracks ? r : benchrun::RunResult{};
    };
    const benchrun::RunResult withPlain = rip(plain);
    const benchrun::RunResult withEndless = rip(endless);
    if (!withPlain.ok || !withEndless.ok) {
        std::fprintf(stderr, "bench_endlessanswers: a rip failed (plain server %d, endless server %d)\n",
                     withPlain.ok, withEndless.ok);
        return 1;
    }
    const double ratio = withEndless.peakMb / withPlain.peakMb;
    std::printf("bench_endlessanswers: %d x 30 s image to WAV through the command line, MusicBrainz and AccurateRip on\n",
                kTracks);
    std::printf("  rip, server that answers \"not found\"  %6.2f s  peak %.1f MB\n", withPlain.seconds,
                withPlain.peakMb);
    std::printf("  rip, server that never ends its answer %6.2f s  peak %.1f MB  (%.1f MB sent before it was cut off)\n",
                withEndless.seconds, withEndless.peakMb, static_cast<double>(endless.Sent()) / (1024.0 * 1024.0));
    std::printf("  ratio endless / not found              %.2f  (target <= 1.25)\n", ratio);
    std::printf("  peak memory, endless                   %.1f MB  (target < 60 MB)\n", withEndless.peakMb);
    return ratio <= 1.25 && withEndless.peakMb < 60 ? 0 : 1;
}

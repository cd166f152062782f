// Two copies of the program, started on their own (--new-instance, or in two
// sessions of one user), converting into one output folder with "delete
// source" on: each output name is planned by both, and neither may replace
// the other's output unasked or delete a source whose sound no output holds.
#include "support/lamefixtures.h"
#include "support/programcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr int kRate = 44100;

// The sound frames a WAV's data chunk holds (16-bit stereo); -1 when it has none.
qint64 WavFrames(const QByteArray &wav)
{
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        if (wav.mid(at, 4) == "data")
            return qint64(size) / 4;
        at += 8 + qsizetype(size) + (size & 1);
    }
    return -1;
}

// The length of the MP3 at `path` as the real decoder gives it, in frames.
qint64 DecodedFrames(const QString &path, const QString &scratch)
{
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    const ProgramRun run = RunProgram(lame, {QStringLiteral("--quiet"), QStringLiteral("--decode"), path, scratch});
    if (run.exitCode != 0)
        return -1;
    return WavFrames(readFile(scratch));
}

} // namespace

// The two programs write the same names at the same time. Afterwards every
// source that is gone has an output that holds its sound (its length, which
// differs between the two programs' files), every source whose output the
// other program took is kept and named with the reason, and no temporary
// file is left.
TEST(TwoPrograms, NeitherReplacesTheOthersOutputsNorDeletesASourceWithoutOne)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath(QStringLiteral("app")));
    {
        QFile ini(tmp.filePath(QStringLiteral("app/kestrix.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Options]\r\nDelete=1\r\n");
    }
    const QString out = tmp.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    constexpr int kFiles = 16;
    const struct {
        QString folder;
        double seconds;
    } programs[] = {{tmp.filePath(QStringLiteral("first")), 0.5}, {tmp.filePath(QStringLiteral("second")), 1.5}};
    QStringList names;
    for (int i = 1; i <= kFiles; ++i)
        names << QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
    for (const auto &p : programs) {
        ASSERT_TRUE(QDir().mkpath(p.folder));
        for (const QString &name : names)
            ASSERT_TRUE(MakeTone(p.folder + u'/' + name + QStringLiteral(".wav"), p.seconds));
    }

    QProcess runs[2];
    for (int i = 0; i < 2; ++i) {
        runs[i].setProcessEnvironment(programEnvironment(tmp.filePath(QStringLiteral("home"))));
        runs[i].start(exe, {QStringLiteral("--new-instance"), QStringLiteral("--encode"), QStringLiteral("--batch"),
                            QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--output-dir"), out,
                            programs[i].folder});
    }
    QString said[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(runs[i].waitForFinished(120000));
        said[i] = QString::fromLocal8Bit(runs[i].readAllStandardError());
    }

    int deleted = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString output = out + u'/' + name + QStringLiteral(".mp3");
        const qint64 frames = QFileInfo::exists(output) ? DecodedFrames(output, tmp.filePath(QStringLiteral("d.wav"))) : -1;
        int gone = 0;
        for (int i = 0; i < 2; ++i) {
            const QString source = programs[i].folder + u'/' + name + QStringLiteral(".wav");
            if (QFileInfo::exists(source)) {
                // Kept: the other program had the name first, when this one
                // planned (the name is kept) or while it converted.
                EXPECT_TRUE(said[i].contains(QStringLiteral("\"%1\": ").arg(source))
                            || said[i].contains(QStringLiteral("%1\": ").arg(name + QStringLiteral(".wav"))))
                    << "a kept source that was not named: " << said[i].toStdString();
                continue;
            }
            ++gone;
            // Its sound is in the output: within a tenth of a second of its
            // length, where the two programs' files differ by a second.
            EXPECT_NEAR(double(frames), programs[i].seconds * kRate, 0.1 * kRate)
                << "a deleted source whose output does not hold it";
        }
        EXPECT_LE(gone, 1) << "both sources were deleted, and one output cannot hold both";
        deleted += gone;
    }
    // The programs did convert: every name went to one of them.
    EXPECT_EQ(deleted, kFiles) << said[0].toStdString() << said[1].toStdString();
    const bool raced = said[0].contains(QStringLiteral("changed by another program during the run"))
                       || said[1].contains(QStringLiteral("changed by another program during the run"));
    if (!raced)
        std::printf("note: the two programs never wrote one name at the same moment in this run\n");
    EXPECT_EQ(QDir(out).entryList({QStringLiteral(".kx-*")}, QDir::Files | QDir::Hidden | QDir::System),
              QStringList());
}

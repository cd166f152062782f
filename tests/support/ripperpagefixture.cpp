/*
 * Builds the CD ripper page over a generated disc image, with helpers to tick rows, find rip
 * leftovers and add CD-Text to a cue sheet. The constructor writes the settings and the image and
 * configures the rip before the page is made and opens the image.
 */
#include "support/ripperpagefixture.h"

#include "settings/apppaths.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <gtest/gtest.h>

RipperPageFixture::RipperPageFixture(const QList<DiscTrack> &tracks, const QByteArray &settings,
                                     const std::function<void(const DiscImage &)> &prepare)
{
    // Written before the page exists.
    program.write(QStringLiteral("kestrix.ini"), settings);
    image = DiscImage::write(images.path(), QStringLiteral("disc"), tracks);
    if (prepare)
        prepare(image);
    rip = std::make_unique<TCDRIP>(lib);
    rip->SetCoder(&coder);
    rip->SetCDRomNum(0);
    rip->SetWriteWAV(true);
    rip->SetJitterCorrect(false);
    page = std::make_unique<TCDRipperPage>(rip.get());
    // Each status text goes to panel0 when the panel index is 0 and to panel1 for any other index,
    // so that tests can read the whole history.
    QObject::connect(page.get(), &TCDRipperPage::StatusPanelChanged, page.get(),
                     [this](int panel, const QString &text) { (panel == 0 ? panel0 : panel1).append(text); });
    EXPECT_TRUE(page->OpenDiscImage(lib, image.cue));
}

void RipperPageFixture::tick(std::initializer_list<int> rows) const
{
    for (int r : rows)
        row(r)->setCheckState(TCDRipperPage::ColTrack, Qt::Checked);
}

QString RipperPageFixture::data(const QString &name) const { return JoinPath(AppPaths::dataDir(), name); }

void RipperPageFixture::chooseWave() const { page->Checkbox2->click(); }

QStringList RipLeftovers(const QString &dir)
{
    // Only files whose names start with ".kx-" count; QDir::Hidden is needed because names with a
    // leading dot are hidden on Unix.
    return QDir(dir).entryList({QStringLiteral(".kx-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

void AddCueText(const QString &cue, const QStringList &disc, const QStringList &tracks)
{
    QFile file(cue);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The sheet is split and later rejoined on CRLF, the line ending DiscImage writes.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    file.close();
    QStringList out;
    bool discDone = false;
    int track = 0;
    for (const QString &line : lines) {
        // The disc lines go in once, just before the first FILE line; a sheet with no FILE line
        // gets none.
        if (!discDone && line.startsWith(QStringLiteral("FILE"))) {
            out += disc;
            discDone = true;
        }
        out.append(line);
        // Each TRACK line, counted from 0, is followed by the matching entry of tracks; for
        // example, tracks {"TITLE x", ""} adds a title under the first track only. Extra TRACK
        // lines and empty entries add nothing.
        if (line.trimmed().startsWith(QStringLiteral("TRACK"))) {
            if (track < tracks.size() && !tracks.at(track).isEmpty())
                out.append(QStringLiteral("    ") + tracks.at(track));
            ++track;
        }
    }
    // The file is rewritten whole; a failed ASSERT returns only from this function.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(out.join(QStringLiteral("\r\n")).toUtf8());
}

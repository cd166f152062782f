#pragma once

#include "cd/cdrip.h"
#include "cd/ui/ripperpage.h"
#include "platform/cdparanoia.h"
#include "platform/lameenc.h"
#include "support/discimage.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <memory>

// kestrix.ini for a ripper page whose names come from the sheet alone and
// whose rips are not looked up at AccurateRip.
inline constexpr const char *kNoLookups = "[MusicBrainz]\r\nLook Up=0\r\n[AccurateRip]\r\nLook Up=0\r\n";

// The CD ripper page as the main window sets it up, over a generated disc
// image, with its questions answered by a script. `settings` is the
// program's kestrix.ini; `prepare` may change the image's files before the
// page opens it.
struct RipperPageFixture {
    ProgramDir program;
    ScriptedQuestions questions;
    QTemporaryDir images;
    DiscImage image;
    TCdParanoiaLibrary lib;
    TLameCoder coder{LameEncLibrary()};
    std::unique_ptr<TCDRIP> rip;
    std::unique_ptr<TCDRipperPage> page;
    QStringList panel0;
    QStringList panel1;

    explicit RipperPageFixture(const QList<DiscTrack> &tracks, const QByteArray &settings = kNoLookups,
                               const std::function<void(const DiscImage &)> &prepare = {});

    QTreeWidgetItem *row(int i) const { return page->listbox1->topLevelItem(i); }
    QString status(int i) const { return row(i)->text(TCDRipperPage::ColStatus); }
    bool ticked(int i) const { return row(i)->checkState(TCDRipperPage::ColTrack) == Qt::Checked; }
    void tick(std::initializer_list<int> rows) const;
    // A file in the program folder, where rips go by default.
    QString data(const QString &name) const;
    void chooseWave() const;
};

// Temporary files of rips left in `dir`.
QStringList RipLeftovers(const QString &dir);

// Adds CD-Text to a cue sheet DiscImage wrote: `disc` lines (TITLE,
// PERFORMER, REM) before its first FILE line, and `tracks[n]` after the line
// of track n + 1.
void AddCueText(const QString &cue, const QStringList &disc, const QStringList &tracks);

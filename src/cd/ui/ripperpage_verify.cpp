// The ripper page's verified rips: paranoia, test and copy and the read
// offset as the user sets them, the AccurateRip look-up that runs while the tracks are
// read, the Verified column, and the run's log saved beside the files.
#include "cd/ui/ripperpage.h"

#include "cd/cdrip.h"
#include "platform/accurateriplookup.h"
#include "platform/cdparanoia.h"
#include "settings/utilfuncs.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

void TCDRipperPage::buildVerifyControls(QGridLayout *grid, int row)
{
    ParanoiaBox = new QCheckBox(QStringLiteral("&Paranoia"), this);
    ParanoiaBox->setObjectName(QStringLiteral("ParanoiaBox"));
    ParanoiaBox->setToolTip(QStringLiteral("Check every read of the disc and read again where reads differ "
                                           "(slower; off reads each sector once)"));
    ParanoiaBox->setChecked(m_settings.paranoia);
    TestCopyBox = new QCheckBox(QStringLiteral("&Test && copy"), this);
    TestCopyBox->setObjectName(QStringLiteral("TestCopyBox"));
    TestCopyBox->setToolTip(QStringLiteral("Read every track twice and keep it only when both reads agree"));
    TestCopyBox->setChecked(m_settings.testAndCopy);
    OffsetEdit = new QSpinBox(this);
    OffsetEdit->setObjectName(QStringLiteral("OffsetEdit"));
    OffsetEdit->setRange(-TRipSettings::kMaxReadOffset, TRipSettings::kMaxReadOffset);
    OffsetEdit->setSuffix(QStringLiteral(" samples"));
    OffsetEdit->setValue(m_settings.readOffset);
    OffsetEdit->setToolTip(QStringLiteral("The drive's read offset correction (0 for disc images); "
                                          "AccurateRip matches need the right one"));
    auto *label = new QLabel(QStringLiteral("Read o&ffset:"), this);
    label->setBuddy(OffsetEdit);
    FlacLevelEdit = new QSpinBox(this);
    FlacLevelEdit->setObjectName(QStringLiteral("FlacLevelEdit"));
    FlacLevelEdit->setRange(0, TRipSettings::kMaxFlacLevel);
    FlacLevelEdit->setValue(m_settings.flacLevel);
    FlacLevelEdit->setToolTip(QStringLiteral("FLAC compression: 0 is the fastest, 8 makes the smallest files; "
                                             "every level keeps the sound exactly"));
    auto *levelLabel = new QLabel(QStringLiteral("FLAC &level:"), this);
    levelLabel->setBuddy(FlacLevelEdit);
    auto *verifyRow = new QHBoxLayout;
    verifyRow->addWidget(ParanoiaBox);
    verifyRow->addSpacing(16);
    verifyRow->addWidget(TestCopyBox);
    verifyRow->addSpacing(16);
    verifyRow->addWidget(label);
    verifyRow->addWidget(OffsetEdit);
    verifyRow->addStretch(1);
    grid->addLayout(verifyRow, row, 1, 1, 3);
    // The next row tells how the formats are made: the MP3 settings, then
    // the FLAC level.
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(EncodingLabel, 1);
    formatRow->addSpacing(16);
    formatRow->addWidget(levelLabel);
    formatRow->addWidget(FlacLevelEdit);
    grid->addLayout(formatRow, row + 1, 0, 1, 4);
    for (QCheckBox *box : {ParanoiaBox, TestCopyBox})
        connect(box, &QCheckBox::toggled, this, &TCDRipperPage::saveSettings);
    connect(OffsetEdit, &QSpinBox::editingFinished, this, &TCDRipperPage::saveSettings);
    connect(FlacLevelEdit, &QSpinBox::valueChanged, this, &TCDRipperPage::saveSettings);
}

void TCDRipperPage::beginVerifiedRun()
{
    saveSettings();
    m_cdrip->SetJitterCorrect(ParanoiaBox->isChecked());
    m_cdrip->SetTestAndCopy(TestCopyBox->isChecked());
    m_cdrip->SetReadOffset(OffsetEdit->value());
    m_logTracks.clear();
    m_announced = 0;
    m_runLogFile.clear();
    m_runSummary.clear();
    m_pressings.clear();
    m_accurateRipFound = false;
    m_accurateRipWanted = false;

    TRipLogHeader &h = m_logHeader;
    h = TRipLogHeader();
    h.program = QStringLiteral("Kestrix %1").arg(QCoreApplication::applicationVersion());
    TCdParanoiaLibrary *library = m_library ? m_library : &CDRipLibrary();
    const int32_t drive = m_cdrip->CDRomNum();
    h.source = library->DriveName(drive);
    if (library->IsImageDrive(drive))
        h.source += QStringLiteral(" (disc image)");
    const TRipFormat format = RipFormat();
    h.settings = {
        QStringLiteral("Output: ")
            + (format == TRipFormat::Wave   ? QStringLiteral("Wave")
               : format == TRipFormat::Flac ? QStringLiteral("FLAC, compression level %1").arg(FlacLevelEdit->value())
                                            : QStringLiteral("MP3")),
        QStringLiteral("Paranoia: ")
            + (m_cdrip->JitterCorrect() ? QStringLiteral("full checking") : QStringLiteral("off (each sector read once)")),
        QStringLiteral("Read offset: %1 samples").arg(OffsetEdit->value() > 0 ? QStringLiteral("+%1").arg(OffsetEdit->value())
                                                                              : QString::number(OffsetEdit->value())),
        QStringLiteral("Test and copy: ") + (TestCopyBox->isChecked() ? QStringLiteral("on") : QStringLiteral("off")),
    };
    h.toc = discToc();
    if (!AccurateRipDiscId(h.toc, &m_accurateRipId))
        return;
    h.accurateRipId = m_accurateRipId.Name();
    // Checksums are taken of 44.1 kHz stereo only (an MP3 rip may read
    // the disc in another format).
    const bool checksummed = OutputChannels(m_cdrip->OutputFormat()) == 2
                             && OutputSampleRate(m_cdrip->OutputFormat()) == 44100;
    if (!m_settings.checkAccurateRip) {
        h.accurateRip = QStringLiteral("not checked (turned off in the settings)");
    } else if (!checksummed) {
        h.accurateRip = QStringLiteral("not checked (the tracks are not read as 44.1 kHz stereo)");
    } else {
        // The database is fetched while the tracks are read.
        m_accurateRipWanted = true;
        m_accurateRip->Start(m_accurateRipId, m_settings.accurateRipServer, m_settings.accurateRipTimeoutSeconds * 1000);
    }
}

void TCDRipperPage::accurateRipFinished(const TAccurateRipLookupResult &result)
{
    switch (result.status) {
    case TAccurateRipLookupResult::Status::Found:
        m_accurateRipFound = true;
        m_pressings = result.pressings;
        m_logHeader.accurateRip =
            QStringLiteral("%1 pressing(s) of the disc in the database").arg(result.pressings.size());
        break;
    case TAccurateRipLookupResult::Status::NotFound:
        m_accurateRipFound = true; // the answer is that nobody has it
        m_logHeader.accurateRip = QStringLiteral("the disc is not in the database");
        break;
    case TAccurateRipLookupResult::Status::Failed:
        m_logHeader.accurateRip = QStringLiteral("not checked: ") + result.message;
        break;
    }
    // The tracks that waited for their verdict have it now.
    announceTracks(false);
}

void TCDRipperPage::recordTrack(int row, TrackEnd end, const QString &head, const QString &why,
                                const QStringList &details)
{
    TRipLogTrack t;
    t.number = row + 1;
    for (int i = 0; i <= row && i < m_cdrip->TrackCount(); ++i)
        t.audioNumber += isAudioRow(i) ? 1 : 0;
    t.head = head;
    t.details = details;
    t.ripped = end == TrackEnd::Ripped;
    t.failed = end == TrackEnd::Failed || end == TrackEnd::NotAudio;
    t.kept = end == TrackEnd::Kept;
    t.stopped = end == TrackEnd::Stopped;
    QTreeWidgetItem *item = listbox1->topLevelItem(row);
    if (!why.isEmpty()) {
        t.problem = QStringLiteral("Track%1: %2").arg(t.number).arg(why);
        m_runProblems.append(t.problem);
    }
    // Only a track read to its end has checksums of its own: a damaged
    // one's are those of the copy kept.
    const TRipOutcome outcome = m_cdrip->LastRipOutcome();
    t.read = t.ripped
             || (end == TrackEnd::Failed && (outcome == TRipOutcome::Damaged || outcome == TRipOutcome::Unstable));
    if (t.read) {
        t.verification = m_cdrip->LastVerification();
        t.file = m_cdrip->LastRipFile();
    } else if (t.kept && item) {
        t.file = item->text(ColDestination);
    }
    m_logTracks.append(t);
    // The AccurateRip result follows once the look-up has answered.
    if (item && t.read && t.verification.tested)
        item->setText(ColVerified, VerificationText(t).section(QStringLiteral("; "), 0, 0));
    announceTracks(false);
}

void TCDRipperPage::announceTracks(bool runOver)
{
    const bool lookingUp = !runOver && m_accurateRipWanted && m_accurateRip->Running();
    while (m_announced < m_logTracks.size()) {
        TRipLogTrack &t = m_logTracks[m_announced];
        // A ripped track waits for its verdict, and the tracks after it
        // for their turn.
        if (lookingUp && t.ripped && t.verification.checksummed)
            return;
        if (t.read && t.verification.checksummed && m_accurateRipWanted && m_accurateRipFound)
            t.verdict = VerifyAccurateRip(m_pressings, m_accurateRipId, t.audioNumber, t.verification.accurateRipV1,
                                          t.verification.accurateRipV2);
        // A track kept, or not reached, keeps what its row showed.
        if (QTreeWidgetItem *item = listbox1->topLevelItem(t.number - 1); item && t.read)
            item->setText(ColVerified, VerificationText(t));
        ++m_announced;
        Q_EMIT TrackEnded(t);
    }
}

void TCDRipperPage::finishVerifiedRun()
{
    if (m_logTracks.isEmpty())
        return;
    const QPointer<TCDRipperPage> alive(this);
    // The look-up has a time limit; the run waits for it to end.
    if (m_accurateRipWanted && m_accurateRip->Running()) {
        SetPanel(0, QStringLiteral("Checking the rip at AccurateRip..."));
        QEventLoop wait;
        connect(m_accurateRip, &TAccurateRipLookup::Finished, &wait, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
        // Cancel gives up the check, not the tracks already ripped.
        for (QAbstractButton *cancel : std::initializer_list<QAbstractButton *>{SpeedButton8, Button2}) {
            connect(cancel, &QAbstractButton::clicked, &wait, [this, &wait] {
                m_accurateRip->Cancel();
                m_logHeader.accurateRip = QStringLiteral("not checked: the check was cancelled");
                wait.quit();
            });
        }
        wait.exec();
        if (!alive)
            return;
        SetPanel(0, QString());
    }
    announceTracks(true);
    if (!alive)
        return;
    m_logHeader.notes = m_runLog;
    m_runLog = RipLogLines(m_logHeader, m_logTracks);
    m_runSummary = RipSummaryLine(m_logTracks);
    // Where the tracks go, whether or not one got there: the folder the
    // naming pattern gives them (the one holding them all, when it gives
    // several).
    QString folder = CommonFolder(m_trackFolders);
    if (folder.isEmpty())
        folder = DestinationEdit->text().trimmed().isEmpty() ? m_settings.destination : DestinationEdit->text().trimmed();
    QString error;
    const QString album = m_disc.album.isEmpty() ? QStringLiteral("Audio CD") : m_disc.album;
    if (!MakeFolder(folder, &error))
        error = QStringLiteral("The rip log cannot be saved: %1.").arg(error);
    else
        m_runLogFile = WriteRipLog(folder, album, m_runLog, &error);
    if (m_runLogFile.isEmpty())
        m_runLog.append(error);
    else
        m_runLog.append(QStringLiteral("Log saved as ") + m_runLogFile);
}

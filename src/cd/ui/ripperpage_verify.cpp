// The ripper page's verified rips: paranoia, test and copy and the read
// offset as the user sets them, the AccurateRip look-up that runs while the tracks are
// read, the Verified column, and the run's log saved beside the files.
#include "cd/ui/ripperpage.h"

#include "app/elidedlabel.h"
#include "app/formutils.h"
#include "cd/cdrip.h"
#include "cd/metadata/filenaming.h"
#include "platform/accurateriplookup.h"
#include "platform/cdparanoia.h"
#include "settings/utilfuncs.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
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

// Builds the rip settings dialog and the "Rip as" row on the page. PatternEdit and EncodingLabel
// are moved into the dialog, and Checkbox2, Checkbox1 and Checkbox3 are placed in the page's row,
// so all of them must exist before this is called. Each control starts from m_settings. A change
// is written back through saveSettings and shown again through updateSettingsSummary.
void TCDRipperPage::buildVerifyControls(QGridLayout *grid, int row)
{
    // The settings set once for many rips: a dialog of the page, so that
    // the page keeps its room for the tracks.
    SettingsDialog = new QDialog(this);
    SettingsDialog->setObjectName(QStringLiteral("RipSettingsDialog"));
    SettingsDialog->setWindowTitle(QStringLiteral("Rip Settings"));

    ParanoiaBox = new QCheckBox(QStringLiteral("&Paranoia"), SettingsDialog);
    ParanoiaBox->setObjectName(QStringLiteral("ParanoiaBox"));
    ParanoiaBox->setToolTip(QStringLiteral("Check every read of the disc and read again where reads differ "
                                           "(slower; off reads each sector once)"));
    ParanoiaBox->setChecked(m_settings.paranoia);
    TestCopyBox = new QCheckBox(QStringLiteral("&Test && copy"), SettingsDialog);
    TestCopyBox->setObjectName(QStringLiteral("TestCopyBox"));
    TestCopyBox->setToolTip(QStringLiteral("Read every track twice and keep it only when both reads agree"));
    TestCopyBox->setChecked(m_settings.testAndCopy);
    OffsetEdit = new QSpinBox(SettingsDialog);
    OffsetEdit->setObjectName(QStringLiteral("OffsetEdit"));
    // The range is symmetric, so a correction of either sign up to kMaxReadOffset samples can be
    // entered.
    OffsetEdit->setRange(-TRipSettings::kMaxReadOffset, TRipSettings::kMaxReadOffset);
    OffsetEdit->setSuffix(QStringLiteral(" samples"));
    OffsetEdit->setValue(m_settings.readOffset);
    OffsetEdit->setToolTip(QStringLiteral("The drive's read offset correction (0 for disc images); "
                                          "AccurateRip matches need the right one"));
    FlacLevelEdit = new QSpinBox(SettingsDialog);
    FlacLevelEdit->setObjectName(QStringLiteral("FlacLevelEdit"));
    FlacLevelEdit->setRange(0, TRipSettings::kMaxFlacLevel);
    FlacLevelEdit->setValue(m_settings.flacLevel);
    FlacLevelEdit->setToolTip(QStringLiteral("FLAC compression: 0 is the fastest, 8 makes the smallest files; "
                                             "every level keeps the sound exactly"));
    // Reparented rather than made anew, so the edit keeps its text and the tool tip read a few
    // lines below.
    PatternEdit->setParent(SettingsDialog);
    // Room for the default pattern and a little more.
    PatternEdit->setMinimumWidth(
        PatternEdit->fontMetrics().horizontalAdvance(QLatin1String(kDefaultNamingPattern) + QStringLiteral(" - %year%")));
    // What the fields are, as the edit's tool tip says.
    auto *fields = new QLabel(PatternEdit->toolTip(), SettingsDialog);
    fields->setWordWrap(true);
    EncodingLabel->setParent(SettingsDialog);

    // Every label in the form is a buddy label parented to the dialog, so its mnemonic focuses the
    // control it names.
    auto label = [this](const QString &text, QWidget *buddy) { return BuddyLabel(text, buddy, SettingsDialog); };
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->addWidget(label(QStringLiteral("&File names:"), PatternEdit), 0, 0);
    form->addWidget(PatternEdit, 0, 1, 1, 2);
    form->addWidget(fields, 1, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Reading:"), SettingsDialog), 2, 0);
    auto *reading = new QHBoxLayout;
    reading->addWidget(ParanoiaBox);
    reading->addSpacing(16);
    reading->addWidget(TestCopyBox);
    reading->addStretch(1);
    form->addLayout(reading, 2, 1, 1, 2);
    form->addWidget(label(QStringLiteral("Read o&ffset:"), OffsetEdit), 3, 0);
    form->addWidget(OffsetEdit, 3, 1);
    form->addWidget(EncodingLabel, 4, 0, 1, 3);
    form->addWidget(label(QStringLiteral("FLAC &level:"), FlacLevelEdit), 5, 0);
    form->addWidget(FlacLevelEdit, 5, 1);
    form->setColumnStretch(2, 1);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, SettingsDialog);
    auto *dialogLayout = new QVBoxLayout(SettingsDialog);
    dialogLayout->addLayout(form);
    dialogLayout->addStretch(1);
    dialogLayout->addWidget(close);
    // Close maps to reject. QDialog::finished fires on every way of closing (button, Escape,
    // window close), so saveSettings runs whichever way is used.
    connect(close, &QDialogButtonBox::rejected, SettingsDialog, &QDialog::reject);
    // Whatever was typed last counts when the dialog closes.
    connect(SettingsDialog, &QDialog::finished, this, &TCDRipperPage::saveSettings);

    // On the page: the output, what its settings are, and the button.
    auto *ripAs = new QLabel(QStringLiteral("Rip as:"), this);
    SettingsSummary = new TElidedLabel(Qt::ElideRight, this);
    SettingsSummary->setObjectName(QStringLiteral("SettingsSummary"));
    SettingsButton = new QToolButton(this);
    SettingsButton->setObjectName(QStringLiteral("SettingsButton"));
    SettingsButton->setText(QStringLiteral("Se&ttings..."));
    SettingsButton->setToolTip(QStringLiteral("File names, paranoia, test & copy, read offset, FLAC level"));
    auto *outputRow = new QHBoxLayout;
    outputRow->addWidget(Checkbox2);
    outputRow->addWidget(Checkbox1);
    outputRow->addWidget(Checkbox3);
    outputRow->addSpacing(8);
    outputRow->addWidget(SettingsSummary, 1);
    outputRow->addWidget(SettingsButton);
    grid->addWidget(ripAs, row, 0);
    grid->addLayout(outputRow, row, 1, 1, 3);

    // Check boxes save on every toggle. The offset saves only when its editing is finished, so the
    // digits typed along the way are not saved one by one. The FLAC level saves on every value
    // change.
    for (QCheckBox *box : {ParanoiaBox, TestCopyBox})
        connect(box, &QCheckBox::toggled, this, &TCDRipperPage::saveSettings);
    connect(OffsetEdit, &QSpinBox::editingFinished, this, &TCDRipperPage::saveSettings);
    connect(FlacLevelEdit, &QSpinBox::valueChanged, this, &TCDRipperPage::saveSettings);
    for (QCheckBox *box : {ParanoiaBox, TestCopyBox})
        connect(box, &QCheckBox::toggled, this, &TCDRipperPage::updateSettingsSummary);
    // The summary follows every value change of either spin box, including the offset digits not
    // yet saved.
    for (QSpinBox *box : {OffsetEdit, FlacLevelEdit})
        connect(box, &QSpinBox::valueChanged, this, &TCDRipperPage::updateSettingsSummary);
    connect(SettingsButton, &QToolButton::clicked, this, &TCDRipperPage::openSettings);
}

void TCDRipperPage::openSettings()
{
    // The dialog is sized to its contents, centred over the top window and kept on screen. open()
    // shows it window-modal and returns at once.
    SettingsDialog->adjustSize();
    CenterOver(SettingsDialog, window());
    FitOnScreen(SettingsDialog);
    SettingsDialog->open();
}

// Joins the output format, paranoia, test and copy and a non-zero offset with " · ". For example,
// FLAC at level 5 with paranoia off and offset +6 gives "level 5 · paranoia off · read offset +6".
// Wave adds no format part.
void TCDRipperPage::updateSettingsSummary()
{
    QStringList parts;
    switch (RipFormat()) {
    case TRipFormat::Mp3:
        parts << m_mp3Settings;
        break;
    case TRipFormat::Flac:
        parts << QStringLiteral("level %1").arg(FlacLevelEdit->value());
        break;
    case TRipFormat::Wave:
        break;
    }
    parts << (ParanoiaBox->isChecked() ? QStringLiteral("paranoia") : QStringLiteral("paranoia off"));
    if (TestCopyBox->isChecked())
        parts << QStringLiteral("test & copy");
    if (OffsetEdit->value() != 0)
        parts << QStringLiteral("read offset %1%2").arg(OffsetEdit->value() > 0 ? QStringLiteral("+") : QString()).arg(OffsetEdit->value());
    // Drops an empty m_mp3Settings, so no empty part leaves a doubled separator.
    parts.removeAll(QString());
    const QString summary = parts.join(QStringLiteral(" · "));
    SettingsSummary->SetFullText(summary);
    // All of it, where the line is cut.
    SettingsSummary->setToolTip(summary);
}

void TCDRipperPage::beginVerifiedRun()
{
    // Pushes the dialog's current values to m_cdrip and clears every per-run field, so nothing
    // from an earlier run leaks into this one's log or verdicts.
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
    // A library held by the page takes precedence over the shared CDRipLibrary().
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
    // With no disc ID the header keeps no AccurateRip line and m_accurateRipWanted stays false, so
    // no track will wait for a verdict.
    if (!AccurateRipDiscId(h.toc, &m_accurateRipId))
        return;
    h.accurateRipId = m_accurateRipId.Name();
    // Checksums are taken of 44.1 kHz stereo only (an MP3 rip may read
    // the disc in another format).
    const bool checksummed = OutputChannels(m_cdrip->OutputFormat()) == 2
                             && OutputSampleRate(m_cdrip->OutputFormat()) == 44100;
    // The log states why no check runs; only the third branch starts a look-up.
    if (!m_settings.checkAccurateRip) {
        h.accurateRip = QStringLiteral("not checked (turned off in the settings)");
    } else if (!checksummed) {
        h.accurateRip = QStringLiteral("not checked (the tracks are not read as 44.1 kHz stereo)");
    } else {
        // The database is fetched while the tracks are read.
        m_accurateRipWanted = true;
        // The timeout setting is in seconds and the look-up takes milliseconds, so 10 becomes
        // 10000.
        m_accurateRip->Start(m_accurateRipId, m_settings.accurateRipServer, m_settings.accurateRipTimeoutSeconds * 1000);
    }
}

void TCDRipperPage::accurateRipFinished(const TAccurateRipLookupResult &result)
{
    // Found and NotFound both set m_accurateRipFound, so announceTracks gives a verdict, made
    // against an empty pressing list for NotFound. Failed leaves it false, and no track gets a
    // verdict.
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
    // number is the 1-based row. audioNumber counts audio rows up to and including this one: with
    // rows data, audio, audio, the third row gets number 3 and audioNumber 2.
    t.number = row + 1;
    for (int i = 0; i <= row && i < m_cdrip->TrackCount(); ++i)
        t.audioNumber += isAudioRow(i) ? 1 : 0;
    t.head = head;
    t.details = details;
    t.ripped = end == TrackEnd::Ripped;
    // A track that is not audio counts as failed.
    t.failed = end == TrackEnd::Failed || end == TrackEnd::NotAudio;
    t.kept = end == TrackEnd::Kept;
    t.stopped = end == TrackEnd::Stopped;
    QTreeWidgetItem *item = listbox1->topLevelItem(row);
    if (!why.isEmpty()) {
        // For example, "Track3: " followed by the reason. It also goes to the run's problem list.
        t.problem = QStringLiteral("Track%1: %2").arg(t.number).arg(why);
        m_runProblems.append(t.problem);
    }
    // Only a track read to its end has checksums of its own: a damaged
    // one's are those of the copy kept.
    const TRipOutcome outcome = m_cdrip->LastRipOutcome();
    // A failed read still has checksums when the rip ended Damaged or Unstable, because a copy was
    // kept.
    t.read = t.ripped
             || (end == TrackEnd::Failed && (outcome == TRipOutcome::Damaged || outcome == TRipOutcome::Unstable));
    if (t.read) {
        t.verification = m_cdrip->LastVerification();
        t.file = m_cdrip->LastRipFile();
    } else if (t.kept && item) {
        // A kept track's file is the one its row already names.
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
    // When the run is over, nothing waits any longer, even if the look-up still runs.
    const bool lookingUp = !runOver && m_accurateRipWanted && m_accurateRip->Running();
    // m_announced indexes the next track to emit, so tracks go out in recording order and each
    // goes out once.
    while (m_announced < m_logTracks.size()) {
        TRipLogTrack &t = m_logTracks[m_announced];
        // A ripped track waits for its verdict, and the tracks after it
        // for their turn.
        if (lookingUp && t.ripped && t.verification.checksummed)
            return;
        // A verdict is made only when the look-up answered Found or NotFound and the track has
        // checksums.
        if (t.read && t.verification.checksummed && m_accurateRipWanted && m_accurateRipFound)
            t.verdict = VerifyAccurateRip(m_pressings, m_accurateRipId, t.audioNumber, t.verification.accurateRipV1,
                                          t.verification.accurateRipV2);
        // A track kept, or not reached, keeps what its row showed.
        if (QTreeWidgetItem *item = listbox1->topLevelItem(t.number - 1); item && t.read)
            item->setText(ColVerified, VerificationText(t));
        ++m_announced;
        // Emitted after the row is updated, with the verdict already set.
        Q_EMIT TrackEnded(t);
    }
}

void TCDRipperPage::finishVerifiedRun()
{
    // A run in which no track was recorded writes no log.
    if (m_logTracks.isEmpty())
        return;
    // The nested event loop below can let the page be destroyed, so every step after it checks
    // this pointer.
    const QPointer<TCDRipperPage> alive(this);
    // The look-up has a time limit; the run waits for it to end.
    if (m_accurateRipWanted && m_accurateRip->Running()) {
        SetPanel(0, QStringLiteral("Checking the rip at AccurateRip..."));
        // Waits until the look-up finishes, the page is destroyed, or a cancel button is clicked.
        QEventLoop wait;
        connect(m_accurateRip, &TAccurateRipLookup::Finished, &wait, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
        // Cancel gives up the check, not the tracks already ripped.
        for (QAbstractButton *cancel : std::initializer_list<QAbstractButton *>{SpeedButton8, Button2}) {
            // The loop is the context of these connections, so they end when the loop goes out of
            // scope. Later clicks then do nothing here.
            connect(cancel, &QAbstractButton::clicked, &wait, [this, &wait] {
                // Cancel drops the result, so Finished will not arrive. The loop must be quit
                // here. m_accurateRipFound stays false, so no verdicts are made.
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
    // Releases every track still held back, with whatever verdict can now be made.
    announceTracks(true);
    if (!alive)
        return;
    // m_runLog holds the notes gathered during the run until this point; it then becomes the full
    // log.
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
    // When the folder cannot be made, WriteRipLog is not called and m_runLogFile stays empty. The
    // error is then appended to the log.
    if (!MakeFolder(folder, &error))
        error = QStringLiteral("The rip log cannot be saved: %1.").arg(error);
    else
        m_runLogFile = WriteRipLog(folder, album, m_runLog, &error);
    if (m_runLogFile.isEmpty())
        m_runLog.append(error);
    else
        m_runLog.append(QStringLiteral("Log saved as ") + m_runLogFile);
}

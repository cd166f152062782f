#include "cd/ui/ripperpage.h"

#include "app/nowplayingstrip.h"
#include "cd/cdrip.h"
#include "cd/ripencoding.h"
#include "cd/ripreport.h"
#include "cd/ui/mediaplayers.h"
#include "platform/accurateriplookup.h"
#include "platform/cdparanoia.h"
#include "platform/flacenc.h"
#include "platform/lameenc.h"
#include "platform/metabackend.h"
#include "platform/musicbrainzlookup.h"
#include "platform/tagfiles.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "settings/partfile.h"
#include "settings/questions.h"
#include "settings/utilfuncs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QScopeGuard>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kNotDone = QStringLiteral("Not done");
const QString kRipping = QStringLiteral("Ripping");
const QString kDone = QStringLiteral("Done");
const QString kStop = QStringLiteral("Stop");
const QString kFailed = QStringLiteral("Failed");
const QString kPlaying = QStringLiteral("Playing");
const QString kPause = QStringLiteral("Pause");
const QString kResume = QStringLiteral("Resume");

// The CD player as the page's "now playing" strip sees it. Its pause and
// stop are the page's own commands, so that the Pause / Resume button, the
// row and the status bar follow them as they follow the page's buttons.
class CDNowPlaying : public INowPlaying {
public:
    explicit CDNowPlaying(TCDRipperPage *page) : m_page(page) {}
    State PlayState() const override
    {
        const TCDPlayer *player = m_page->CDPlayer();
        const TMPModes mode = player ? player->Mode() : mpNotReady;
        return mode == mpPlaying ? State::Playing : mode == mpPaused ? State::Paused : State::Stopped;
    }
    qint64 PositionMs() const override { return m_page->CDPlayer() ? m_page->CDPlayer()->PositionMs() : 0; }
    qint64 LengthMs() const override { return m_page->CDPlayer() ? m_page->CDPlayer()->LengthMs() : 0; }
    void SeekTo(qint64 ms) override
    {
        if (m_page->CDPlayer())
            m_page->CDPlayer()->SeekTo(ms);
    }
    void TogglePause() override { m_page->SpeedButton5Click(); }
    void StopPlaying() override { m_page->SpeedButton6Click(); }

private:
    TCDRipperPage *m_page;
};
} // namespace

TCDComponents CreateCDComponents(QObject *owner)
{
    TCDComponents c;
    c.LameCoder1 = new TLameCoder(LameEncLibrary(), owner);
    c.CDRIP1 = new TCDRIP(CDRipLibrary(), owner);
    c.CDRIP1->SetCoder(c.LameCoder1);
    c.CDRIP1->SetCDRomNum(0);
    c.CDRIP1->SetWriteWAV(true);
    c.CDRIP1->SetFlacEncoder(&FlacEncoder());
    c.CDRIP1->SetJitterCorrect(false);
    return c;
}

TCDRipperPage::TCDRipperPage(TCDRIP *cdrip, QWidget *parent)
    : QWidget(parent), m_cdrip(cdrip), m_settings(TRipSettings::Load()), m_lookup(new TMusicBrainzLookup(this)),
      m_accurateRip(new TAccurateRipLookup(this))
{
    m_banner = new QLabel(QStringLiteral("CD Ripper"), this);
    m_banner->setObjectName(QStringLiteral("CDRipperBanner"));
    QFont bannerFont = m_banner->font();
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.4);
    bannerFont.setBold(true);
    m_banner->setFont(bannerFont);

    SpeedButton7 = new QToolButton(this);
    SpeedButton7->setText(QStringLiteral("Rip"));
    SpeedButton7->setToolTip(QStringLiteral("Start ripping"));
    SpeedButton8 = new QToolButton(this);
    SpeedButton8->setText(QStringLiteral("Cancel"));
    SpeedButton8->setToolTip(QStringLiteral("Stop ripping"));
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText(QStringLiteral("Play CD"));
    SpeedButton4->setToolTip(QStringLiteral("Play the CD"));
    SpeedButton5 = new QToolButton(this);
    SpeedButton5->setText(kPause);
    SpeedButton5->setToolTip(QStringLiteral("Pause/Resume"));
    SpeedButton6 = new QToolButton(this);
    SpeedButton6->setText(QStringLiteral("Stop"));
    SpeedButton6->setToolTip(QStringLiteral("Stop"));
    // One group: the button held down shows what the player is doing.
    for (QToolButton *b : {SpeedButton4, SpeedButton5, SpeedButton6})
        b->setCheckable(true);
    Button1 = new QPushButton(QStringLiteral("Start"), this);
    Button1->hide();
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->hide();

    // The three outputs follow "Rip as:" in the row of the settings.
    Checkbox2 = new QRadioButton(QStringLiteral("Wave"), this);
    Checkbox2->setToolTip(QStringLiteral("Rip as Wave"));
    Checkbox1 = new QRadioButton(QStringLiteral("MP3"), this);
    Checkbox1->setToolTip(QStringLiteral("Rip as MP3"));
    Checkbox3 = new QRadioButton(QStringLiteral("FLAC"), this);
    Checkbox3->setToolTip(QStringLiteral("Rip as FLAC: lossless, the same sound as Wave in smaller files, "
                                         "with the track names"));
    // The choice of the last rip; MP3 the first time.
    (m_settings.ripAs == TRipFormat::Wave ? Checkbox2 : m_settings.ripAs == TRipFormat::Flac ? Checkbox3 : Checkbox1)
        ->setChecked(true);
    // A component set up without an encoder of its own rips FLAC with the program's.
    if (!m_cdrip->FlacEncoder())
        m_cdrip->SetFlacEncoder(&FlacEncoder());

    GroupBox13 = new QGroupBox(QStringLiteral("CD Track List"), this);
    listbox1 = new QTreeWidget(GroupBox13);
    listbox1->setColumnCount(ColCount);
    listbox1->setHeaderLabels({QStringLiteral("Track"), QStringLiteral("Type"), QStringLiteral("Title"),
                               QStringLiteral("Artist"), QStringLiteral("Duration"), QStringLiteral("Destination File"),
                               QStringLiteral("Status"), QStringLiteral("Verified")});
    listbox1->setRootIsDecorated(false);
    listbox1->setUniformRowHeights(true);
    listbox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Titles and artists are edited in place (a double click or F2); the
    // other columns are the disc's and the page's own.
    listbox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[ColCount] = {70, 45, 150, 110, 66, 270, 100, 160};
    for (int c = 0; c < ColCount; ++c)
        listbox1->header()->resizeSection(c, widths[c]);
    listbox1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *trackLayout = new QVBoxLayout(GroupBox13);
    trackLayout->setContentsMargins(4, 2, 4, 4);
    trackLayout->addWidget(listbox1);

    SeSkinPopupMenu2 = new QMenu(this);
    SelectAll2 = SeSkinPopupMenu2->addAction(QStringLiteral("Select All"));
    SeSkinPopupMenu2->addSeparator();
    DeselectAll2 = SeSkinPopupMenu2->addAction(QStringLiteral("Deselect All"));

    // The rip's progress takes one line under the list; while a track plays
    // and no rip runs, what plays takes that line.
    m_bottom = new QStackedWidget(this);
    GroupBox15 = new QWidget(m_bottom);
    ProgressBar2 = new QProgressBar(GroupBox15);
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    ProgressBar2->setTextVisible(false);
    auto *progressLabel = new QLabel(QStringLiteral("Current Progress:"), GroupBox15);
    auto *progressLayout = new QHBoxLayout(GroupBox15);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(progressLabel);
    progressLayout->addWidget(ProgressBar2, 1);
    NowPlayingStrip = new TNowPlayingStrip(m_bottom);
    NowPlayingStrip->SliderPosition->setToolTip(QStringLiteral("Position: drag or click to go elsewhere in the track"));
    m_bottom->addWidget(GroupBox15);
    m_bottom->addWidget(NowPlayingStrip);
    m_nowPlaying = std::make_unique<CDNowPlaying>(this);

    // The banner heads the rip and play buttons: they fit beside it even
    // where the window is narrowest.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_banner);
    buttons->addSpacing(12);
    buttons->addWidget(SpeedButton7);
    buttons->addWidget(SpeedButton8);
    buttons->addSpacing(12);
    buttons->addWidget(SpeedButton4);
    buttons->addWidget(SpeedButton5);
    buttons->addWidget(SpeedButton6);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addLayout(buttons);
    buildDiscControls();
    layout->addWidget(GroupBox13, 1);
    layout->addWidget(m_bottom);

    connect(SpeedButton7, &QToolButton::clicked, this, &TCDRipperPage::Button1Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TCDRipperPage::Button2Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TCDRipperPage::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TCDRipperPage::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TCDRipperPage::SpeedButton6Click);
    connect(Button1, &QPushButton::clicked, this, &TCDRipperPage::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TCDRipperPage::Button2Click);
    connect(Checkbox1, &QRadioButton::clicked, this, &TCDRipperPage::CheckBox1Click);
    connect(Checkbox2, &QRadioButton::clicked, this, &TCDRipperPage::CheckBox2Click);
    connect(Checkbox3, &QRadioButton::clicked, this, &TCDRipperPage::CheckBox3Click);
    connect(SelectAll2, &QAction::triggered, this, &TCDRipperPage::SelectAll2Click);
    connect(DeselectAll2, &QAction::triggered, this, &TCDRipperPage::DeselectAll2Click);
    connect(SeSkinPopupMenu2, &QMenu::aboutToShow, this, &TCDRipperPage::SeSkinPopupMenu2Popup);
    connect(listbox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { SeSkinPopupMenu2->popup(listbox1->viewport()->mapToGlobal(pos)); });
    connect(listbox1, &QTreeWidget::itemChanged, this, &TCDRipperPage::trackNameEdited);
    connect(listbox1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int column) {
        if (!m_running && (column == ColTitle || column == ColArtist))
            listbox1->editItem(item, column);
    });
    auto *rename = new QAction(listbox1);
    rename->setShortcut(Qt::Key_F2);
    rename->setShortcutContext(Qt::WidgetShortcut);
    listbox1->addAction(rename);
    connect(rename, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *item = listbox1->currentItem(); item && !m_running)
            listbox1->editItem(item, listbox1->currentColumn() == ColArtist ? ColArtist : ColTitle);
    });
    connect(m_lookup, &TMusicBrainzLookup::Finished, this, &TCDRipperPage::lookupFinished);
    connect(m_accurateRip, &TAccurateRipLookup::Finished, this, &TCDRipperPage::accurateRipFinished);

    m_cdrip->OnProgress = [this](QObject *, quint16 percent) { CDRIP1Progress(percent); };
    m_cdrip->OnEndTrack = [this](QObject *, quint16) { CDRIP1EndTrack(); };
    RefreshEncoding();
}

TCDRipperPage::~TCDRipperPage()
{
    m_cdrip->OnProgress = nullptr;
    m_cdrip->OnEndTrack = nullptr;
    // A rip still running inside a nested event loop stops at its next chunk.
    m_cdrip->Cancel();
}

QString TCDRipperPage::PanelText(int panel) const
{
    return panel == 0 || panel == 1 ? m_panels[panel] : QString();
}

void TCDRipperPage::SetPanel(int panel, const QString &text)
{
    m_panels[panel] = text;
    Q_EMIT StatusPanelChanged(panel, text);
}

QString TCDRipperPage::Extension() const
{
    if (Checkbox3->isChecked())
        return QStringLiteral(".flac");
    if (Checkbox1->isChecked())
        return QStringLiteral(".mp3");
    return m_cdrip->WriteWAV() ? QStringLiteral(".wav") : QStringLiteral(".pcm");
}

bool TCDRipperPage::isAudioRow(int row) const
{
    return row >= m_cdrip->TrackCount() || m_cdrip->Track(row).TrackType == QLatin1String("Audio");
}

int TCDRipperPage::audioTrackCount() const
{
    int count = 0;
    for (int i = 0; i < m_cdrip->TrackCount(); ++i)
        count += isAudioRow(i) ? 1 : 0;
    return count;
}

void TCDRipperPage::FillTrackList()
{
    const bool filling = m_filling;
    m_filling = true;
    for (int i = 0; i < m_cdrip->TrackCount(); ++i) {
        const TTrack &track = m_cdrip->Track(i);
        const bool audio = isAudioRow(i);
        auto *item = new QTreeWidgetItem(listbox1);
        item->setText(ColTrack, QStringLiteral("Track%1").arg(i + 1));
        item->setText(ColType, track.TrackType);
        item->setText(ColDuration, TrackTime(track.EndSector - track.StartSector + 1));
        item->setTextAlignment(ColDuration, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(ColStatus, kNotDone);
        item->setCheckState(ColTrack, Qt::Unchecked);
        if (audio) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        } else {
            // A data track holds no sound: greyed, never ticked or played.
            item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            item->setToolTip(ColTrack, QStringLiteral("Data track"));
        }
    }
    m_filling = filling;
    showNames();
}

TRipFormat TCDRipperPage::RipFormat() const
{
    if (Checkbox3->isChecked())
        return TRipFormat::Flac;
    return Checkbox2->isChecked() ? TRipFormat::Wave : TRipFormat::Mp3;
}

void TCDRipperPage::SetRipFormat(TRipFormat format)
{
    (format == TRipFormat::Wave ? Checkbox2 : format == TRipFormat::Flac ? Checkbox3 : Checkbox1)->setChecked(true);
    outputChosen();
}

void TCDRipperPage::CheckBox1Click() { SetRipFormat(TRipFormat::Mp3); }
void TCDRipperPage::CheckBox2Click() { SetRipFormat(TRipFormat::Wave); }
void TCDRipperPage::CheckBox3Click() { SetRipFormat(TRipFormat::Flac); }

void TCDRipperPage::outputChosen()
{
    m_cdrip->SetEncode(Checkbox1->isChecked());
    if (Checkbox2->isChecked())
        m_cdrip->SetWriteWAV(true);
    m_cdrip->SetWriteFLAC(Checkbox3->isChecked());
    m_cdrip->SetFlacLevel(FlacLevelEdit->value());
    listbox1->clear();
    FillTrackList();
    saveSettings();
    updateSettingsSummary();
}

void TCDRipperPage::setRunning(bool running)
{
    m_running = running;
    // What a rip reads its settings from stays as it is until the rip ends:
    // switching the output or the drive mid-rip would change the list under it.
    for (QWidget *w : std::initializer_list<QWidget *>{Checkbox1, Checkbox2, Checkbox3, FlacLevelEdit, DriveList, LookupButton, AlbumEdit,
                                                       AlbumArtistEdit, YearEdit, GenreEdit, ReleaseList,
                                                       DestinationEdit, BrowseButton, PatternEdit, ParanoiaBox, TestCopyBox,
                                                       OffsetEdit, SpeedButton7})
        w->setEnabled(!running);
    showProgressOrPlay();
}

void TCDRipperPage::Button1Click()
{
    // The rip runs inside this handler and lets events through between
    // chunks; a second click on Rip must not start a rip inside the rip.
    if (m_running)
        return;
    const int count = listbox1->topLevelItemCount();
    if (count == 0) {
        if (!m_unattended)
            ShowMessageBox(QStringLiteral("There is no disc to rip. Insert an audio CD, or open a disc image from the "
                                          "drive list or the CD Ripper menu."),
                           QStringLiteral("Information"), mb::OK | mb::ICONINFORMATION);
        return;
    }
    bool anyTicked = false;
    for (int i = 0; i < count; ++i)
        anyTicked = anyTicked || listbox1->topLevelItem(i)->checkState(ColTrack) == Qt::Checked;
    if (!anyTicked) {
        if (!m_unattended)
            ShowMessageBox(QStringLiteral("No track is ticked. Tick the tracks to rip (or right-click the list and "
                                          "choose Select All), then press Rip."),
                           QStringLiteral("Information"), mb::OK | mb::ICONINFORMATION);
        return;
    }
    setRunning(true);
    m_ripCancelled = false;
    m_runProblems.clear();
    m_runFailuresShown = false;
    m_runLog.clear();
    m_cdrip->SetWriteWAV(Checkbox2->isChecked());
    m_cdrip->SetEncode(Checkbox1->isChecked());
    m_cdrip->SetWriteFLAC(Checkbox3->isChecked());
    m_cdrip->SetFlacLevel(FlacLevelEdit->value());
    // The format the disc is read in; MP3 rips take the LAME options.
    const TOutputFormat format = m_cdrip->OutputFormat();
    const auto restoreFormat = qScopeGuard([this, format] { m_cdrip->SetOutputFormat(format); });
    if (m_cdrip->WriteFLAC() && m_cdrip->FlacEncoder()) {
        m_cdrip->SetOutputFormat(STEREO44100);
    } else if (m_cdrip->Encode() && m_cdrip->Coder()) {
        m_cdrip->SetOutputFormat(RipOutputFormat(MP3Settings));
        ApplyMp3Settings(*m_cdrip->Coder(), MP3Settings);
        m_runLog.append(QStringLiteral("MP3: ") + DescribeRipEncoding(*m_cdrip->Coder()));
    } else {
        m_cdrip->SetOutputFormat(STEREO44100);
    }
    if (!m_disc.album.isEmpty() || !m_disc.albumArtist.isEmpty())
        m_runLog.prepend(QStringLiteral("Disc: ")
                         + (m_disc.albumArtist.isEmpty() ? m_disc.album
                                                         : QStringLiteral("%1 - %2").arg(m_disc.albumArtist, m_disc.album)));
    // Without the tag module (a program folder copied without it) the
    // tracks are ripped untagged, and the log says so; FLAC files carry
    // their names all the same (the FLAC writer puts them in).
    m_cdrip->SetTagWriter(MetaBackend() ? &TagFileWriter() : nullptr);
    if (!MetaBackend() && !m_cdrip->WriteFLAC())
        m_runLog.append(QStringLiteral("The tracks are not tagged: %1").arg(MetaBackendError()));
    // The part files a killed or crashed rip left in the folders this one
    // writes to go first; one that another rip or run writes now is held by
    // it and stays.
    QStringList folders;
    for (int r = 0; r < count; ++r) {
        const QString folder = QFileInfo(listbox1->topLevelItem(r)->text(ColDestination)).absolutePath();
        if (listbox1->topLevelItem(r)->checkState(ColTrack) == Qt::Checked && isAudioRow(r) && !folders.contains(folder))
            folders.append(folder);
    }
    m_runLog.append(RemoveLeftoverParts(folders));
    // The folders this rip makes for its tracks; those that get no file go
    // again at the end.
    m_trackFolders = folders;
    m_newFolders = MissingFolders(folders);
    beginVerifiedRun();

    QStringList failures;
    const QPointer<TCDRipperPage> alive(this);
    int i = 0;
    for (; i < count && !m_ripCancelled; ++i) {
        QTreeWidgetItem *item = listbox1->topLevelItem(i);
        if (!item || item->checkState(ColTrack) != Qt::Checked)
            continue;
        const QString caption = item->text(ColTrack);
        if (!isAudioRow(i)) {
            const QString why = QStringLiteral("it is a data track, not audio");
            recordTrack(i, TrackEnd::NotAudio, QStringLiteral("%1: failed: %2").arg(caption, why), why);
            if (!m_unattended)
                ShowMessageBox(QStringLiteral("Track %1 is a data track, not audio, and cannot be ripped.").arg(i + 1),
                               QStringLiteral("Information"), mb::OK | mb::ICONINFORMATION);
            continue;
        }
        const QString destination = item->text(ColDestination);
        // What the user is asked about is what the track may replace.
        const NameHolder planned = HolderOfName(destination);
        if (QFile::exists(destination)) {
            const QString text = QStringLiteral("The Destination file:\n\r") + destination
                                 + QStringLiteral(" has existed.\n\rDo you want to cover it?");
            const bool replace = m_overwrite == QLatin1String("yes")
                                 || (m_overwrite == QLatin1String("ask")
                                     && ShowMessageBox(text, QStringLiteral("Query"), mb::YESNO | mb::ICONWARNING) == IDYES);
            if (!replace) {
                // Keeping the file is a choice, not a failure of the rip.
                recordTrack(i, TrackEnd::Kept, QStringLiteral("%1: %2 exists and was kept").arg(caption, destination));
                continue;
            }
            // Nothing is deleted here: the rip replaces the file only once
            // the new one is complete, so a failed rip keeps it.
        }
        ripRow(i, &failures, planned);
        // The page went away while the rip let events through.
        if (!alive)
            return;
    }
    // The ticked tracks a stopped rip never reached count as not ripped.
    for (; i < count; ++i) {
        const QTreeWidgetItem *item = listbox1->topLevelItem(i);
        if (item && item->checkState(ColTrack) == Qt::Checked)
            recordTrack(i, TrackEnd::Stopped, QStringLiteral("%1: not ripped: stopped").arg(item->text(ColTrack)),
                        QStringLiteral("the rip was cancelled before the track"));
    }
    finishVerifiedRun();
    if (!alive)
        return;
    RemoveEmptyFolders(m_newFolders);
    setRunning(false);
    m_runFailuresShown = !failures.isEmpty() && !m_unattended;
    if (m_runFailuresShown)
        ShowMessageBox(QStringLiteral("These tracks could not be ripped:\n\n") + failures.join(QLatin1Char('\n')),
                       QStringLiteral("Error"), mb::OK | mb::ICONERROR);
    Q_EMIT RipRunFinished();
}

void TCDRipperPage::ripRow(int i, QStringList *failures, const NameHolder &planned)
{
    QTreeWidgetItem *item = listbox1->topLevelItem(i);
    const QString caption = item->text(ColTrack);
    const QString destination = item->text(ColDestination);
    SetPanel(0, QStringLiteral("Ripping Track%1").arg(i + 1));
    item->setText(ColStatus, kRipping);
    item->setToolTip(ColStatus, QString());
    item->setText(ColVerified, QString());
    m_cdrip->SetTrackTags(TrackTagsFor(m_disc, i + 1, audioTrackCount()));
    const QPointer<TCDRipperPage> alive(this);
    try {
        m_cdrip->RipTrack(static_cast<quint16>(i + 1), destination, planned);
        if (alive && m_cdrip->LastRipOutcome() == TRipOutcome::Complete)
            recordTrack(i, TrackEnd::Ripped, QStringLiteral("%1: %2").arg(caption, m_cdrip->LastRipFile()));
        else if (alive)
            recordTrack(i, TrackEnd::Stopped, QStringLiteral("%1: not ripped: stopped").arg(caption),
                        QStringLiteral("the rip was cancelled during the track"));
    } catch (const KError &e) {
        if (!alive)
            return;
        // A track with unreadable sectors says where, one whose two reads
        // differ says so; any other failure just "Failed".
        const bool damaged = m_cdrip->LastRipOutcome() == TRipOutcome::Damaged;
        QString status = kFailed;
        if (damaged)
            status = QStringLiteral("%1 (%2)").arg(
                kFailed, DescribeUnreadable(m_cdrip->UnreadableSectors(), m_cdrip->Track(i).StartSector));
        else if (m_cdrip->LastRipOutcome() == TRipOutcome::Unstable)
            status = QStringLiteral("%1 (test and copy differ)").arg(kFailed);
        item->setText(ColStatus, status);
        item->setToolTip(ColStatus, e.message());
        failures->append(QStringLiteral("%1: %2").arg(caption, e.message()));
        QStringList details;
        if (damaged) {
            for (const QString &line : UnreadableLogLines(m_cdrip->UnreadableSectors(), m_cdrip->Track(i).StartSector))
                details.append(QStringLiteral("    unreadable: ") + line);
        }
        recordTrack(i, TrackEnd::Failed, QStringLiteral("%1: failed: %2").arg(caption, e.message()), e.message(),
                    details);
        SetPanel(0, QString());
        ProgressBar2->setValue(0);
        SetPanel(1, QString());
    }
}

void TCDRipperPage::Button2Click()
{
    m_cdrip->Cancel();
    m_ripCancelled = true;
}

void TCDRipperPage::CDRIP1Progress(quint16 percentComplete)
{
    ProgressBar2->setValue(percentComplete);
    SetPanel(1, QStringLiteral("Current Progress:%1%").arg(ProgressBar2->value()));
}

void TCDRipperPage::CDRIP1EndTrack()
{
    // The component ends a track this way only when it is complete or was
    // cancelled; the bar may not have reached 100 before the last chunk.
    const bool complete = m_cdrip->LastRipOutcome() == TRipOutcome::Complete;
    if (complete && ProgressBar2->value() != 100) {
        ProgressBar2->setValue(100);
        SetPanel(1, QStringLiteral("Current Progress:100%"));
    }
    for (int r = 0; r < listbox1->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = listbox1->topLevelItem(r);
        if (item->text(ColStatus) != kRipping)
            continue;
        if (complete) {
            item->setText(ColStatus, kDone);
            item->setCheckState(ColTrack, Qt::Unchecked);
        } else {
            item->setText(ColStatus, kStop);
        }
    }
    SetPanel(0, QString());
    ProgressBar2->setValue(0);
    SetPanel(1, QString());
}

void TCDRipperPage::WMDeviceChange(int event)
{
    // A rip reads the track list it started with; the notice is acted on
    // once the rip has ended (a removed disc fails the rip's reads anyway).
    if (m_running) {
        connect(this, &TCDRipperPage::RipRunFinished, this, [this, event] { WMDeviceChange(event); },
                Qt::SingleShotConnection);
        return;
    }
    if (event == DBT_DEVICEARRIVAL) {
        m_cdrip->ReadTracks();
        DiscChanged();
    } else if (event == DBT_DEVICEREMOVECOMPLETE) {
        m_lookup->Cancel();
        listbox1->clear();
    }
}

void TCDRipperPage::SeSkinPopupMenu2Popup()
{
    const bool any = listbox1->topLevelItemCount() > 0;
    SelectAll2->setEnabled(any);
    DeselectAll2->setEnabled(any);
}

void TCDRipperPage::SelectAll2Click()
{
    for (int r = 0; r < listbox1->topLevelItemCount(); ++r) {
        if (isAudioRow(r))
            listbox1->topLevelItem(r)->setCheckState(ColTrack, Qt::Checked);
    }
}

void TCDRipperPage::DeselectAll2Click()
{
    for (int r = 0; r < listbox1->topLevelItemCount(); ++r)
        listbox1->topLevelItem(r)->setCheckState(ColTrack, Qt::Unchecked);
}

void TCDRipperPage::ShowError(const QString &text)
{
    ShowMessageBox(text, QStringLiteral("Error"), mb::OK | mb::ICONERROR);
}

void TCDRipperPage::showEvent(QShowEvent *event)
{
    // The LAME options may have changed while the page was hidden.
    RefreshEncoding();
    QWidget::showEvent(event);
}

void TCDRipperPage::RefreshEncoding()
{
    TLameCoder *coder = m_cdrip->Coder();
    EncodingLabel->setVisible(coder != nullptr);
    const auto summary = qScopeGuard([this] { updateSettingsSummary(); });
    m_mp3Settings.clear();
    if (!coder)
        return;
    // The coder is set up again at the start of every rip; here it only
    // shows what that will give.
    coder->SetMode(RipOutputFormat(MP3Settings) == MONO44100 ? TLameMode::MONO : TLameMode::STEREO);
    ApplyMp3Settings(*coder, MP3Settings);
    m_mp3Settings = DescribeRipEncoding(*coder);
    QString text = QStringLiteral("MP3 rips: ") + m_mp3Settings;
    const QStringList unused = UnusedRipOptions(MP3Settings);
    if (!unused.isEmpty())
        text += QStringLiteral(" (not used for rips: %1)").arg(unused.join(QStringLiteral(", ")));
    EncodingLabel->setText(text);
}

bool TCDRipperPage::StartRipFromCommandLine(const TCdCommandLine &commandLine)
{
    m_runProblems.clear();
    if (commandLine.error.isEmpty() && !commandLine.rip)
        return false;
    // The folder and pattern given are this rip's alone.
    const QPointer<TCDRipperPage> alive(this);
    const auto ownNames = qScopeGuard([this, alive] {
        if (alive && m_runNames)
            showRunNames({}, {});
    });
    const QString error = tickFromCommandLine(commandLine);
    if (!error.isEmpty()) {
        m_runProblems.append(error);
        if (!m_unattended)
            ShowError(error);
        return false;
    }
    Button1Click();
    return true;
}

QString TCDRipperPage::tickFromCommandLine(const TCdCommandLine &commandLine)
{
    if (!commandLine.error.isEmpty())
        return commandLine.error;
    // Relative to where the program was started, as the shell meant it.
    const QString folder = commandLine.outputDir.isEmpty()
                               ? QString()
                               : QDir::cleanPath(QDir::current().absoluteFilePath(commandLine.outputDir));
    if (!folder.isEmpty() || !commandLine.namePattern.isEmpty())
        showRunNames(folder, commandLine.namePattern);
    if (commandLine.ripAsGiven)
        SetRipFormat(commandLine.ripAs);
    if (commandLine.paranoia >= 0)
        ParanoiaBox->setChecked(commandLine.paranoia == 1);
    if (commandLine.testAndCopy >= 0)
        TestCopyBox->setChecked(commandLine.testAndCopy == 1);
    if (commandLine.readOffsetGiven)
        OffsetEdit->setValue(commandLine.readOffset);
    const int rows = listbox1->topLevelItemCount();
    if (rows == 0)
        return QStringLiteral("There is no disc to rip.");
    QStringList missing;
    for (int t : commandLine.selection.tracks) {
        if (t > rows)
            missing.append(QString::number(t));
    }
    if (!missing.isEmpty())
        return QStringLiteral("The disc has %1 tracks; there is no track %2.")
            .arg(rows)
            .arg(missing.join(QStringLiteral(", ")));
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        // "all" means the audio tracks; a data track named on its own is
        // ticked and then explained.
        const bool tick = commandLine.selection.all ? isAudioRow(r) : commandLine.selection.tracks.contains(r + 1);
        listbox1->topLevelItem(r)->setCheckState(ColTrack, tick ? Qt::Checked : Qt::Unchecked);
        any = any || tick;
    }
    if (!any)
        return QStringLiteral("The disc has no audio track to rip.");
    if (QString why; !folder.isEmpty() && !MakeFolder(folder, &why))
        return QStringLiteral("The output folder \"%1\" cannot be made: %2.").arg(commandLine.outputDir, why);
    return {};
}

TCommandLineRip TCDRipperPage::RunCommandLine(const TCdCommandLine &commandLine, TCdParanoiaLibrary &library)
{
    TCommandLineRip result;
    // A window that closes by itself when the rip is over leaves nobody to
    // read a message: what went wrong goes to the caller only.
    m_unattended = commandLine.rip && commandLine.closeWhenDone;
    m_overwrite = !commandLine.overwrite.isEmpty() ? commandLine.overwrite
                  : m_unattended                   ? QStringLiteral("skip")
                                                   : QStringLiteral("ask");
    const auto attended = qScopeGuard([this] {
        m_unattended = false;
        m_overwrite = QStringLiteral("ask");
    });
    if (!commandLine.cdImage.isEmpty()) {
        const QString error = openDiscImage(library, commandLine.cdImage);
        if (!error.isEmpty()) {
            result.problems.append(error);
            if (!m_unattended)
                ShowError(error);
            // The disc named is not there: never rip another in its place.
            return result;
        }
    }
    if (!commandLine.rip)
        return result;
    // Names first: files are named and tagged by them.
    // (The page applies the answer before the loop ends: it connected first.)
    if (LookupRunning()) {
        QEventLoop wait;
        connect(m_lookup, &TMusicBrainzLookup::Finished, &wait, &QEventLoop::quit);
        wait.exec();
    }
    result.started = StartRipFromCommandLine(commandLine);
    result.problems = m_runProblems;
    if (result.started)
        result.summary = m_runSummary;
    return result;
}

// ---- CD play controls ----

void TCDRipperPage::SetCDPlayer(TCDPlayer *player)
{
    if (m_player)
        m_player->disconnect(this);
    m_player = player;
    if (m_player)
        connect(m_player, &TCDPlayer::Notify, this, [this](int play, bool) { MediaPlayer2Notify(play); });
}

void TCDRipperPage::setPlayButtonsDown(QToolButton *down)
{
    // The buttons are checkable only to show a state: a click must not
    // leave one down by itself.
    for (QToolButton *b : {SpeedButton4, SpeedButton5, SpeedButton6})
        b->setChecked(b == down);
}

void TCDRipperPage::SpeedButton4Click()
{
    setPlayButtonsDown(m_player && m_player->Mode() == mpPlaying ? SpeedButton4
                       : m_player && m_player->Mode() == mpPaused ? SpeedButton5
                                                                   : nullptr);
    if (listbox1->topLevelItemCount() == 0) {
        ShowMessageBox(QStringLiteral("Please insert CD first"), QStringLiteral("Information"),
                       mb::OK | mb::ICONINFORMATION);
        return;
    }
    // The selected track, else the first one that holds sound.
    int track = 0;
    QTreeWidgetItem *current = listbox1->currentItem();
    if (current && current->isSelected())
        track = listbox1->indexOfTopLevelItem(current) + 1;
    else if (!listbox1->selectedItems().isEmpty())
        track = listbox1->indexOfTopLevelItem(listbox1->selectedItems().first()) + 1;
    for (int r = 0; track == 0 && r < listbox1->topLevelItemCount(); ++r) {
        if (isAudioRow(r))
            track = r + 1;
    }
    if (track == 0 || !isAudioRow(track - 1)) {
        ShowMessageBox(QStringLiteral("The disc holds no audio track to play."), QStringLiteral("Information"),
                       mb::OK | mb::ICONINFORMATION);
        return;
    }
    if (!m_player)
        return;
    if (m_player->Mode() == mpPlaying || m_player->Mode() == mpPaused) {
        m_player->Stop();
        m_player->Close();
    }
    TCdParanoiaLibrary &library = m_library ? *m_library : CDRipLibrary();
    const QString drive = library.DriveName(library.CR_GetActiveCDROM());
    try {
        if (drive.isEmpty())
            throw KError(QStringLiteral("There is no CD drive to play from."));
        m_player->Open(drive);
    } catch (const KError &e) {
        setPlayButtonsDown(nullptr);
        ShowMessageBox(e.message(), QStringLiteral("Error"), mb::OK | mb::ICONERROR);
        return;
    }
    if (!SoundOutputAvailable()) {
        // Nothing to play on: say so and leave the page as it was.
        m_player->Close();
        setPlayButtonsDown(nullptr);
        SetPanel(0, QStringLiteral("No sound output device"));
        return;
    }
    SpeedButton5->setText(kPause);
    SetPanel(0, QStringLiteral("Playing Track%1").arg(track));
    if (QTreeWidgetItem *row = listbox1->topLevelItem(track - 1))
        row->setText(ColStatus, kPlaying);
    // The last track plays to the end of the disc.
    m_currentPlay = m_player->Play(track, track + 1);
    m_playRows.insert(m_currentPlay, track - 1);
    setPlayButtonsDown(SpeedButton4);
    const QString title = m_disc.tracks.value(track - 1).title;
    NowPlayingStrip->Follow(m_nowPlaying.get(), title.isEmpty() ? QStringLiteral("Track %1").arg(track)
                                                                : QStringLiteral("Track %1 – %2").arg(track).arg(title));
    showProgressOrPlay();
}

void TCDRipperPage::showProgressOrPlay()
{
    const bool playing = m_player && m_currentPlay != 0 && (m_player->Mode() == mpPlaying || m_player->Mode() == mpPaused);
    m_bottom->setCurrentWidget(playing && !m_running ? static_cast<QWidget *>(NowPlayingStrip) : GroupBox15);
}

void TCDRipperPage::SpeedButton5Click()
{
    if (SpeedButton5->text() == kPause && m_player && m_player->Mode() == mpPlaying) {
        m_player->Pause();
        SpeedButton5->setText(kResume);
        setPlayButtonsDown(SpeedButton5);
    } else if (SpeedButton5->text() == kResume) {
        if (m_player)
            m_player->Resume();
        SpeedButton5->setText(kPause);
        setPlayButtonsDown(SpeedButton4);
    } else {
        SpeedButton5->setChecked(false);
    }
    NowPlayingStrip->Refresh();
}

void TCDRipperPage::SpeedButton6Click()
{
    if ((m_player && m_player->Mode() == mpPlaying) || SpeedButton5->text() == kResume) {
        if (m_player) {
            m_player->Stop();
            m_player->Close();
        }
        SpeedButton5->setText(kPause);
        SetPanel(0, QString());
    }
    setPlayButtonsDown(nullptr);
    NowPlayingStrip->Refresh();
    showProgressOrPlay();
}

void TCDRipperPage::MediaPlayer2Notify(int play)
{
    // The notice names its play: a late notice of a play that another
    // "Play CD" replaced resets that play's row, never the new one's.
    const bool current = play == m_currentPlay;
    const int row = m_playRows.contains(play) ? m_playRows.take(play) : -1;
    const bool rowInUse = !current && m_currentPlay != 0 && m_playRows.value(m_currentPlay, -1) == row;
    if (QTreeWidgetItem *item = listbox1->topLevelItem(row); item && !rowInUse && item->text(ColStatus) == kPlaying)
        item->setText(ColStatus, kNotDone);
    if (current) {
        m_currentPlay = 0;
        SetPanel(0, QString());
        SpeedButton5->setText(kPause);
        setPlayButtonsDown(nullptr);
        NowPlayingStrip->Refresh();
        showProgressOrPlay();
    }
}

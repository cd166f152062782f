#include "cd/ui/ripperpage.h"

#include "cd/cdrip.h"
#include "cd/ui/mediaplayers.h"
#include "platform/cdparanoia.h"
#include "platform/lameenc.h"
#include "settings/apppaths.h"
#include "settings/questions.h"

#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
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
} // namespace

TCDComponents CreateCDComponents(QObject *owner)
{
    TCDComponents c;
    c.LameCoder1 = new TLameCoder(LameEncLibrary(), owner);
    c.CDRIP1 = new TCDRIP(CDRipLibrary(), owner);
    c.CDRIP1->SetCoder(c.LameCoder1);
    c.CDRIP1->SetCDRomNum(0);
    c.CDRIP1->SetWriteWAV(true);
    c.CDRIP1->SetJitterCorrect(false);
    return c;
}

TCDRipperPage::TCDRipperPage(TCDRIP *cdrip, QWidget *parent) : QWidget(parent), m_cdrip(cdrip)
{
    m_banner = new QLabel(QStringLiteral("CD Ripper"), this);
    m_banner->setObjectName(QStringLiteral("CDRipperBanner"));
    QFont bannerFont = m_banner->font();
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.6);
    bannerFont.setBold(true);
    m_banner->setFont(bannerFont);
    m_banner->setMargin(8);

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

    Checkbox2 = new QRadioButton(QStringLiteral("Rip as Wave"), this);
    Checkbox1 = new QRadioButton(QStringLiteral("Rip as MP3"), this);
    Checkbox1->setChecked(true);

    GroupBox13 = new QGroupBox(QStringLiteral("CD Track List"), this);
    listbox1 = new QTreeWidget(GroupBox13);
    listbox1->setColumnCount(3);
    listbox1->setHeaderLabels({QStringLiteral("Track"), QStringLiteral("Destination File"), QStringLiteral("Status")});
    listbox1->setRootIsDecorated(false);
    listbox1->setUniformRowHeights(true);
    listbox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listbox1->header()->resizeSection(ColTrack, 90);
    listbox1->header()->resizeSection(ColDestination, 270);
    listbox1->header()->resizeSection(ColStatus, 100);
    listbox1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *trackLayout = new QVBoxLayout(GroupBox13);
    trackLayout->addWidget(listbox1);

    SeSkinPopupMenu2 = new QMenu(this);
    SelectAll2 = SeSkinPopupMenu2->addAction(QStringLiteral("Select All"));
    SeSkinPopupMenu2->addSeparator();
    DeselectAll2 = SeSkinPopupMenu2->addAction(QStringLiteral("Deselect All"));

    GroupBox15 = new QGroupBox(QStringLiteral("Current Progress : "), this);
    ProgressBar2 = new QProgressBar(GroupBox15);
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    ProgressBar2->setTextVisible(false);
    auto *progressLayout = new QVBoxLayout(GroupBox15);
    progressLayout->addWidget(ProgressBar2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton7);
    buttons->addWidget(SpeedButton8);
    buttons->addSpacing(16);
    buttons->addWidget(SpeedButton4);
    buttons->addWidget(SpeedButton5);
    buttons->addWidget(SpeedButton6);
    buttons->addSpacing(16);
    buttons->addWidget(Checkbox2);
    buttons->addWidget(Checkbox1);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_banner);
    layout->addLayout(buttons);
    layout->addWidget(GroupBox13, 1);
    layout->addWidget(GroupBox15);

    connect(SpeedButton7, &QToolButton::clicked, this, &TCDRipperPage::Button1Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TCDRipperPage::Button2Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TCDRipperPage::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TCDRipperPage::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TCDRipperPage::SpeedButton6Click);
    connect(Button1, &QPushButton::clicked, this, &TCDRipperPage::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TCDRipperPage::Button2Click);
    connect(Checkbox1, &QRadioButton::clicked, this, &TCDRipperPage::CheckBox1Click);
    connect(Checkbox2, &QRadioButton::clicked, this, &TCDRipperPage::CheckBox2Click);
    connect(SelectAll2, &QAction::triggered, this, &TCDRipperPage::SelectAll2Click);
    connect(DeselectAll2, &QAction::triggered, this, &TCDRipperPage::DeselectAll2Click);
    connect(SeSkinPopupMenu2, &QMenu::aboutToShow, this, &TCDRipperPage::SeSkinPopupMenu2Popup);
    connect(listbox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { SeSkinPopupMenu2->popup(listbox1->viewport()->mapToGlobal(pos)); });

    m_cdrip->OnProgress = [this](QObject *, quint16 percent) { CDRIP1Progress(percent); };
    m_cdrip->OnEndTrack = [this](QObject *, quint16) { CDRIP1EndTrack(); };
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
    if (Checkbox1->isChecked())
        return QStringLiteral(".mp3");
    return m_cdrip->WriteWAV() ? QStringLiteral(".wav") : QStringLiteral(".pcm");
}

void TCDRipperPage::FillTrackList()
{
    const QString ext = Extension();
    for (int i = 0; i < m_cdrip->TrackCount(); ++i) {
        const QString caption = QStringLiteral("Track%1").arg(i + 1);
        auto *item = new QTreeWidgetItem(listbox1);
        item->setText(ColTrack, caption);
        item->setText(ColDestination, JoinPath(AppPaths::dataDir(), caption + ext));
        item->setText(ColStatus, kNotDone);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ColTrack, Qt::Unchecked);
        if (m_cdrip->Track(i).TrackType != QLatin1String("Audio"))
            item->setToolTip(ColTrack, QStringLiteral("Data track"));
    }
}

void TCDRipperPage::CheckBox1Click()
{
    Checkbox2->setChecked(!Checkbox1->isChecked());
    m_cdrip->SetEncode(Checkbox1->isChecked());
    listbox1->clear();
    FillTrackList();
}

void TCDRipperPage::CheckBox2Click()
{
    Checkbox1->setChecked(!Checkbox2->isChecked());
    m_cdrip->SetWriteWAV(Checkbox2->isChecked());
    listbox1->clear();
    FillTrackList();
}

void TCDRipperPage::Button1Click()
{
    // The rip runs inside this handler and lets events through between
    // chunks; a second click on Rip must not start a rip inside the rip.
    if (m_running)
        return;
    m_running = true;
    m_ripCancelled = false;
    m_runProblems.clear();
    Checkbox1->setChecked(!Checkbox2->isChecked());
    m_cdrip->SetWriteWAV(Checkbox2->isChecked());
    Checkbox2->setChecked(!Checkbox1->isChecked());
    m_cdrip->SetEncode(Checkbox1->isChecked());

    // Why each row that was passed over or did not complete is not ripped.
    QMap<int, QString> notRipped;
    QStringList failures;
    const int count = listbox1->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        // A disc notice or an output switch during the rip rebuilds the list.
        if (i >= listbox1->topLevelItemCount())
            break;
        QTreeWidgetItem *item = listbox1->topLevelItem(i);
        if (item->checkState(ColTrack) != Qt::Checked)
            continue;
        if (i < m_cdrip->TrackCount() && m_cdrip->Track(i).TrackType != QLatin1String("Audio")) {
            notRipped.insert(i, QStringLiteral("it is a data track, not audio"));
            if (!m_unattended)
                ShowMessageBox(QStringLiteral("Track %1 is a data track, not audio, and cannot be ripped.").arg(i + 1),
                               QStringLiteral("Information"), mb::OK | mb::ICONINFORMATION);
            if (m_ripCancelled)
                break;
            continue;
        }
        const QString destination = item->text(ColDestination);
        if (QFile::exists(destination)) {
            const QString text = QStringLiteral("The Destination file:\n\r") + destination
                                 + QStringLiteral(" has existed.\n\rDo you want to cover it?");
            if (ShowMessageBox(text, QStringLiteral("Query"), mb::YESNO | mb::ICONWARNING) != IDYES) {
                notRipped.insert(i, QStringLiteral("%1 exists and was kept").arg(destination));
                if (m_ripCancelled)
                    break;
                continue;
            }
            // Nothing is deleted here: the rip replaces the file only once
            // the new one is complete, so a failed rip keeps it.
        }
        SetPanel(0, QStringLiteral("Ripping Track%1").arg(i + 1));
        item->setText(ColStatus, kRipping);
        item->setToolTip(ColStatus, QString());
        const QString fileName = JoinPath(AppPaths::dataDir(), item->text(ColTrack)
                                          + (m_cdrip->WriteWAV() ? QStringLiteral(".wav") : QStringLiteral(".pcm")));
        const QPointer<TCDRipperPage> alive(this);
        try {
            m_cdrip->RipTrack(static_cast<quint16>(i + 1), fileName);
        } catch (const KError &e) {
            if (!alive)
                return;
            for (int r = 0; r < listbox1->topLevelItemCount(); ++r) {
                QTreeWidgetItem *row = listbox1->topLevelItem(r);
                if (row->text(ColStatus) != kRipping)
                    continue;
                row->setText(ColStatus, kFailed);
                row->setToolTip(ColStatus, e.message());
                notRipped.insert(r, e.message());
                failures.append(QStringLiteral("%1: %2").arg(row->text(ColTrack), e.message()));
            }
            SetPanel(0, QString());
            ProgressBar2->setValue(0);
            SetPanel(1, QString());
        }
        // The page went away while the rip let events through.
        if (!alive)
            return;
        if (i < listbox1->topLevelItemCount() && listbox1->topLevelItem(i)->text(ColStatus) == kStop)
            notRipped.insert(i, QStringLiteral("the rip was cancelled during the track"));
        if (m_ripCancelled)
            break;
    }
    // A row still ticked now was not ripped: say why for each.
    for (int r = 0; r < listbox1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *row = listbox1->topLevelItem(r);
        if (row->checkState(ColTrack) != Qt::Checked)
            continue;
        const QString why = notRipped.value(r, QStringLiteral("the rip was cancelled before the track"));
        m_runProblems.append(QStringLiteral("%1: %2").arg(row->text(ColTrack), why));
    }
    m_running = false;
    if (!failures.isEmpty() && !m_unattended)
        ShowMessageBox(QStringLiteral("These tracks could not be ripped:\n\n") + failures.join(QLatin1Char('\n')),
                       QStringLiteral("Error"), mb::OK | mb::ICONERROR);
    Q_EMIT RipRunFinished();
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
    if (event == DBT_DEVICEARRIVAL) {
        m_cdrip->ReadTracks();
        listbox1->clear();
        FillTrackList();
    } else if (event == DBT_DEVICEREMOVECOMPLETE) {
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
    for (int r = 0; r < listbox1->topLevelItemCount(); ++r)
        listbox1->topLevelItem(r)->setCheckState(ColTrack, Qt::Checked);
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

bool TCDRipperPage::OpenDiscImage(TCdParanoiaLibrary &library, const QString &path)
{
    const QString error = openDiscImage(library, path);
    if (!error.isEmpty())
        ShowError(error);
    return error.isEmpty();
}

QString TCDRipperPage::openDiscImage(TCdParanoiaLibrary &library, const QString &path)
{
    QString error;
    const int index = library.AddImageDrive(path, &error);
    if (index < 0)
        return error;
    try {
        m_cdrip->SelectDrive(index);
    } catch (const KError &e) {
        return e.message();
    }
    m_playLibrary = &library;
    listbox1->clear();
    FillTrackList();
    return {};
}

bool TCDRipperPage::StartRipFromCommandLine(const TCdCommandLine &commandLine)
{
    m_runProblems.clear();
    if (commandLine.error.isEmpty() && !commandLine.rip)
        return false;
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
    if (commandLine.ripAsGiven) {
        if (commandLine.ripAsMp3) {
            Checkbox1->setChecked(true);
            CheckBox1Click();
        } else {
            Checkbox2->setChecked(true);
            CheckBox2Click();
        }
    }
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
    for (int r = 0; r < rows; ++r) {
        // "all" means the audio tracks; a data track named on its own is
        // ticked and then explained.
        const bool audio = r >= m_cdrip->TrackCount() || m_cdrip->Track(r).TrackType == QLatin1String("Audio");
        const bool tick = commandLine.selection.all ? audio : commandLine.selection.tracks.contains(r + 1);
        listbox1->topLevelItem(r)->setCheckState(ColTrack, tick ? Qt::Checked : Qt::Unchecked);
    }
    return {};
}

TCommandLineRip TCDRipperPage::RunCommandLine(const TCdCommandLine &commandLine, TCdParanoiaLibrary &library)
{
    TCommandLineRip result;
    // A window that closes by itself when the rip is over leaves nobody to
    // read a message: what went wrong goes to the caller only.
    m_unattended = commandLine.rip && commandLine.closeWhenDone;
    const auto attended = qScopeGuard([this] { m_unattended = false; });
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
    result.started = StartRipFromCommandLine(commandLine);
    result.problems = m_runProblems;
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
    int track = 1;
    QTreeWidgetItem *current = listbox1->currentItem();
    if (current && current->isSelected())
        track = listbox1->indexOfTopLevelItem(current) + 1;
    else if (!listbox1->selectedItems().isEmpty())
        track = listbox1->indexOfTopLevelItem(listbox1->selectedItems().first()) + 1;
    if (!m_player)
        return;
    if (m_player->Mode() == mpPlaying || m_player->Mode() == mpPaused) {
        m_player->Stop();
        m_player->Close();
    }
    TCdParanoiaLibrary &library = m_playLibrary ? *m_playLibrary : CDRipLibrary();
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
    }
}

#pragma once

#include "cd/accuraterip.h"
#include "cd/metadata/discinfo.h"
#include "cd/riplog.h"
#include "cd/riparguments.h"
#include "cd/ripsettings.h"

#include <QHash>
#include <QWidget>

#include <memory>

struct NameHolder;

class QAction;
class QCheckBox;
class QSpinBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCDRIP;
class TCDPlayer;
class TCdParanoiaLibrary;
class TElidedLabel;
class TNowPlayingStrip;
class INowPlaying;
class TLameCoder;
class TMusicBrainzLookup;
class TAccurateRipLookup;
struct TAccurateRipLookupResult;
struct TLookupResult;

// The main window's CD components as its form data sets them up: LameCoder1
// with its defaults, and CDRIP1 over the program's CD library with Coder
// LameCoder1, CDRomNum 0, WriteWAV on and JitterCorrect off. Both are owned
// by `owner`.
struct TCDComponents {
    TLameCoder *LameCoder1 = nullptr;
    TCDRIP *CDRIP1 = nullptr;
};
TCDComponents CreateCDComponents(QObject *owner);

// What a rip asked for on the command line came to.
struct TCommandLineRip {
    bool started = false;   // the rip ran and RipRunFinished was sent
    QStringList problems;   // one line per error or per track not ripped, with the reason
    QString summary;        // the rip log's summary line, when the rip ran
};

// The CD ripper page: the drive or disc image, the names of the disc and its
// tracks (CD-Text, else MusicBrainz; editable), where the tracks go and what
// they are called, the tracks with tick boxes, the WAV/MP3/FLAC choice, rip and
// cancel, per-track status and progress, and the CD play controls. The main
// window puts it on its page control, shows the status texts it announces
// and forwards disc notices to WMDeviceChange.
class TCDRipperPage : public QWidget {
    Q_OBJECT
public:
    // `cdrip` belongs to the main window and outlives the page. The page
    // installs its OnProgress and OnEndTrack handlers and tags the rips.
    explicit TCDRipperPage(TCDRIP *cdrip, QWidget *parent = nullptr);
    ~TCDRipperPage() override;

    // Device notices, as the main window receives them.
    static constexpr int DBT_DEVICEARRIVAL = 0x8000;
    static constexpr int DBT_DEVICEREMOVECOMPLETE = 0x8004;

    // Row columns.
    enum { ColTrack, ColType, ColTitle, ColArtist, ColDuration, ColDestination, ColStatus, ColVerified, ColCount };

    // Text of status panel 0 or 1 as last announced.
    QString PanelText(int panel) const;
    bool RipRunning() const { return m_running; }
    bool RipCancelled() const { return m_ripCancelled; }
    // After a rip run: a line for each ticked track that was not ripped,
    // saying why ("Track2: Write error"). Empty when all were ripped.
    const QStringList &RunProblems() const { return m_runProblems; }
    // The log of the last rip run: the program, the source and settings,
    // the disc's table of contents, then each track, where it went, its
    // peak level, checksums, AccurateRip result and every sector that could
    // not be read, and a summary line. It is saved beside the files as
    // "<album>.log" (RunLogFile()).
    const QStringList &RunLog() const { return m_runLog; }
    QString RunLogFile() const { return m_runLogFile; }
    // What the window at the end of the last rip run says of it.
    RunEndSummary RunSummary() const { return RipEndSummary(m_logTracks); }
    // The last rip run ended with the box that names the tracks it could
    // not rip: that box is its summary.
    bool RunFailuresShown() const { return m_runFailuresShown; }

    // The library whose drives the drive list shows (the program's); the
    // first OpenDiscImage sets it too.
    void SetDriveLibrary(TCdParanoiaLibrary *library);
    // Adds a disc image as a drive of `library` (the one `cdrip` uses),
    // makes it active, lists its tracks and remembers it among the recent
    // images. A bad image is reported in a message box and leaves the page
    // as it was.
    bool OpenDiscImage(TCdParanoiaLibrary &library, const QString &path);
    // Asks for a disc image and opens it ("Open disc image..." of the CD
    // Ripper menu and the drive list).
    void OpenDiscImageDialog();
    const QStringList &RecentImages() const { return m_settings.recentImages; }

    // The names the page shows and rips with.
    const TDiscInfo &DiscInfo() const { return m_disc; }
    // The releases MusicBrainz offered when it knew several; ChooseRelease
    // takes one of them, as picking it in the list above the tracks does.
    const QList<TDiscInfo> &Releases() const { return m_releases; }
    void ChooseRelease(int index);
    // Starts a look-up of the disc at MusicBrainz ("Look up names").
    void LookUpNames();
    bool LookupRunning() const;
    // Re-reads the settings the page shows (the LAME options for MP3 rips).
    void RefreshEncoding();

    // Applies --rip/--rip-as: chooses the output, ticks the named tracks and
    // rips as the Rip button does. Tracks not on the disc are reported and
    // nothing is ripped. --output-dir (made when missing) and --name-pattern
    // are "Save to" and "File names" for this rip only: the settings keep
    // theirs, and the page shows them again afterwards. True when the rip ran.
    bool StartRipFromCommandLine(const TCdCommandLine &commandLine);
    // The CD options of the command line: opens --cd-image in `library`, then
    // rips what --rip asks for. With --close-when-done, errors and tracks
    // that failed are not shown in message boxes, only returned. Names come
    // from CD-Text, else from a MusicBrainz look-up that the rip waits for
    // (one release only: nobody is there to choose).
    TCommandLineRip RunCommandLine(const TCdCommandLine &commandLine, TCdParanoiaLibrary &library);

    // Controls, under the names the rest of the program uses.
    QToolButton *SpeedButton7; // Rip
    QToolButton *SpeedButton8; // Cancel
    QPushButton *Button1;      // hidden "Start"
    QPushButton *Button2;      // hidden "Cancel"
    QRadioButton *Checkbox1;   // Rip as MP3
    QRadioButton *Checkbox2;   // Rip as Wave
    QRadioButton *Checkbox3;   // Rip as FLAC
    QGroupBox *GroupBox13;
    QTreeWidget *listbox1;
    QWidget *GroupBox15; // "Current Progress:" and its bar
    QProgressBar *ProgressBar2;
    QMenu *SeSkinPopupMenu2;
    QAction *SelectAll2;
    QAction *DeselectAll2;
    // The disc and where its tracks go.
    QComboBox *DriveList;
    QToolButton *LookupButton;
    QLineEdit *AlbumEdit;
    QLineEdit *AlbumArtistEdit;
    QLineEdit *YearEdit;
    QLineEdit *GenreEdit;
    QComboBox *ReleaseList;
    QLineEdit *DestinationEdit;
    QToolButton *BrowseButton;
    QLineEdit *PatternEdit;
    QLabel *EncodingLabel;
    QCheckBox *ParanoiaBox;  // paranoia's checks on every read
    QCheckBox *TestCopyBox;  // read every track twice
    QSpinBox *OffsetEdit;    // the drive's read offset in samples
    QSpinBox *FlacLevelEdit; // FLAC compression level, 0 to 8
    // What is set once (the file names, how the disc is read, how the
    // formats are made) lives in a dialog that "Settings..." opens; the
    // line beside the button sums it up.
    QToolButton *SettingsButton;
    QDialog *SettingsDialog;
    TElidedLabel *SettingsSummary;
    // The output chosen (the three buttons above) and choosing one.
    TRipFormat RipFormat() const;
    void SetRipFormat(TRipFormat format);

    // ---- CD play controls ----
    QToolButton *SpeedButton4; // Play CD
    QToolButton *SpeedButton5; // Pause / Resume
    QToolButton *SpeedButton6; // Stop
    // The CD player (the main window's MediaPlayer2); the page opens it on
    // the active drive and reacts to its notices.
    void SetCDPlayer(TCDPlayer *player);
    TCDPlayer *CDPlayer() const { return m_player; }
    // The track that plays, its position and length; it takes the place of
    // the rip's progress bar while a track plays and no rip runs.
    TNowPlayingStrip *NowPlayingStrip;
    // ---- end of CD play controls ----

public Q_SLOTS:
    // Lists the tracks of the disc in the active drive with the names known.
    void FillTrackList();
    // A disc came or the drive changed: its names (CD-Text, else a
    // MusicBrainz look-up), then its tracks.
    void DiscChanged();
    void Button1Click();  // rip ("Rip Tracks" in the CD Ripper menu)
    void Button2Click();  // cancel ("Cancel" in the CD Ripper menu)
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void SelectAll2Click();
    void DeselectAll2Click();
    void SeSkinPopupMenu2Popup();
    void WMDeviceChange(int event);
    void SpeedButton4Click(); // play the selected track ("Play CD")
    void SpeedButton5Click(); // pause or resume ("Pause / Resume")
    void SpeedButton6Click(); // stop ("Stop")
    // A play of the CD player has ended (finished, stopped or replaced).
    void MediaPlayer2Notify(int play);

Q_SIGNALS:
    // Panel 0 says what is going on, panel 1 shows the progress.
    void StatusPanelChanged(int panel, const QString &text);
    // A ticked track of the rip run has ended: ripped, kept, failed or
    // stopped. A ripped track is told once its AccurateRip verdict is in
    // (or the look-up has ended), at the latest when the run ends; tracks
    // are told in their order.
    void TrackEnded(const TRipLogTrack &track);
    // A rip run started by Button1Click has ended (done, cancelled or failed).
    void RipRunFinished();
    // The recent disc images changed (for the CD Ripper menu).
    void RecentImagesChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildDiscControls();
    void CDRIP1Progress(quint16 percentComplete);
    void CDRIP1EndTrack();
    void SetPanel(int panel, const QString &text);
    QString Extension() const;
    void ShowError(const QString &text);
    // Both return why they failed, or nothing.
    QString openDiscImage(TCdParanoiaLibrary &library, const QString &path);
    QString tickFromCommandLine(const TCdCommandLine &commandLine);
    bool isAudioRow(int row) const;
    int audioTrackCount() const;
    // Rip one ticked row to the name that holds `planned` (nothing, or the
    // file the user chose to replace); false when the run is to stop.
    void ripRow(int row, QStringList *failures, const NameHolder &planned);
    void setRunning(bool running);
    // Hands the output chosen to the rip component, lists the tracks under
    // their new names and keeps the choice.
    void outputChosen();
    void saveSettings();

    // Verified rips (ripperpage_verify.cpp): the settings, the AccurateRip
    // look-up that runs while the tracks are read, and the run's log. The
    // settings take two rows of the grid: `row` for the reading, the next
    // for the formats (the MP3 settings line and the FLAC level).
    void buildVerifyControls(class QGridLayout *grid, int row);
    // The line beside "Settings...": the format's settings and how the
    // disc is read.
    void updateSettingsSummary();
    void openSettings();
    void beginVerifiedRun();
    enum class TrackEnd { Kept, Ripped, Stopped, Failed, NotAudio };
    // Adds the row's track to the log; `why` it was not ripped, when it was not.
    void recordTrack(int row, TrackEnd end, const QString &head, const QString &why = {},
                     const QStringList &details = {});
    // Sends TrackEnded for the tracks recorded whose verdict is in (every
    // one when the run is over).
    void announceTracks(bool runOver);
    void finishVerifiedRun();
    void accurateRipFinished(const TAccurateRipLookupResult &result);

    // Drive list and names (ripperpage_disc.cpp).
    void fillDriveList();
    void driveChosen(int index);
    TDiscToc discToc() const;
    void applyNames(const TDiscInfo &info);
    void showNames();
    void namesEdited();
    void trackNameEdited(QTreeWidgetItem *item, int column);
    void lookupFinished(const TLookupResult &result);
    void updateDestinations();
    void chooseDestination();
    // Shows this rip's own folder and pattern in "Save to" and "File names"
    // (the command line's), or, both empty, the settings' again.
    void showRunNames(const QString &folder, const QString &pattern);

    TCDRIP *m_cdrip;
    QLabel *m_banner;
    QString m_panels[2];
    bool m_ripCancelled = false;
    bool m_running = false;
    // Set while a command-line rip runs that ends the program when done.
    bool m_unattended = false;
    // What becomes of a track whose file exists: "ask", "yes" or "skip".
    QString m_overwrite = QStringLiteral("ask");
    // "Save to" and "File names" hold a rip's own, not the settings.
    bool m_runNames = false;
    QStringList m_runProblems;
    bool m_runFailuresShown = false;
    QStringList m_runLog;
    QString m_runLogFile;
    QString m_runSummary; // the log's summary line
    // The folders the run's ticked tracks go to, and those of them (with
    // their parents) that were not there when it began.
    QStringList m_trackFolders;
    QStringList m_newFolders;
    QList<TRipLogTrack> m_logTracks;
    qsizetype m_announced = 0; // of m_logTracks, told by TrackEnded
    TRipLogHeader m_logHeader;
    TAccurateRipDiscId m_accurateRipId;
    bool m_accurateRipWanted = false;   // the run's look-up was started
    QList<TAccurateRipPressing> m_pressings;
    bool m_accurateRipFound = false;    // the database knows the disc
    TRipSettings m_settings;
    TCdParanoiaLibrary *m_library = nullptr;
    TDiscInfo m_disc;
    QList<TDiscInfo> m_releases;
    TDiscToc m_lookupToc; // the disc the running look-up is for
    TMusicBrainzLookup *m_lookup;
    TAccurateRipLookup *m_accurateRip;
    // Set while the page itself writes into the list or the fields.
    bool m_filling = false;

    void setPlayButtonsDown(QToolButton *down);
    // The rip's progress, or what plays while no rip runs.
    void showProgressOrPlay();
    QStackedWidget *m_bottom;
    std::unique_ptr<INowPlaying> m_nowPlaying;
    QString m_mp3Settings; // what MP3 rips will use, for the summary
    TCDPlayer *m_player = nullptr;
    // The play now running and the row each play marked "Playing".
    int m_currentPlay = 0;
    QHash<int, int> m_playRows;
};

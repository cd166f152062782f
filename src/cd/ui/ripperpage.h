#pragma once

#include "cd/riparguments.h"

#include <QHash>
#include <QWidget>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCDRIP;
class TCDPlayer;
class TCdParanoiaLibrary;
class TLameCoder;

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
};

// The CD ripper page: the tracks of the disc in the active drive with tick
// boxes, the WAV/MP3 choice, rip and cancel, per-track status and progress.
// The main window puts it on its page control, shows the two status texts it
// announces and forwards disc notices to WMDeviceChange.
class TCDRipperPage : public QWidget {
    Q_OBJECT
public:
    // `cdrip` belongs to the main window and outlives the page. The page
    // installs its OnProgress and OnEndTrack handlers.
    explicit TCDRipperPage(TCDRIP *cdrip, QWidget *parent = nullptr);
    ~TCDRipperPage() override;

    // Device notices, as the main window receives them.
    static constexpr int DBT_DEVICEARRIVAL = 0x8000;
    static constexpr int DBT_DEVICEREMOVECOMPLETE = 0x8004;

    // Row columns.
    enum { ColTrack, ColDestination, ColStatus };

    // Text of status panel 0 or 1 as last announced.
    QString PanelText(int panel) const;
    bool RipRunning() const { return m_running; }
    bool RipCancelled() const { return m_ripCancelled; }
    // After a rip run: a line for each ticked track that was not ripped,
    // saying why ("Track2: Write error"). Empty when all were ripped.
    const QStringList &RunProblems() const { return m_runProblems; }

    // Adds a disc image as a drive of `library` (the one `cdrip` uses),
    // makes it active and lists its tracks. A bad image is reported in a
    // message box and leaves the page as it was.
    bool OpenDiscImage(TCdParanoiaLibrary &library, const QString &path);

    // Applies --rip/--rip-as: chooses the output, ticks the named tracks and
    // rips as the Rip button does. Tracks not on the disc are reported and
    // nothing is ripped. True when the rip ran.
    bool StartRipFromCommandLine(const TCdCommandLine &commandLine);
    // The CD options of the command line: opens --cd-image in `library`, then
    // rips what --rip asks for. With --close-when-done, errors and tracks
    // that failed are not shown in message boxes, only returned.
    TCommandLineRip RunCommandLine(const TCdCommandLine &commandLine, TCdParanoiaLibrary &library);

    // Controls, under the names the rest of the program uses.
    QToolButton *SpeedButton7; // Rip
    QToolButton *SpeedButton8; // Cancel
    QPushButton *Button1;      // hidden "Start"
    QPushButton *Button2;      // hidden "Cancel"
    QRadioButton *Checkbox1;   // Rip as MP3
    QRadioButton *Checkbox2;   // Rip as Wave
    QGroupBox *GroupBox13;
    QTreeWidget *listbox1;
    QGroupBox *GroupBox15;
    QProgressBar *ProgressBar2;
    QMenu *SeSkinPopupMenu2;
    QAction *SelectAll2;
    QAction *DeselectAll2;

    // ---- CD play controls ----
    QToolButton *SpeedButton4; // Play CD
    QToolButton *SpeedButton5; // Pause / Resume
    QToolButton *SpeedButton6; // Stop
    // The CD player (the main window's MediaPlayer2); the page opens it on
    // the active drive and reacts to its notices.
    void SetCDPlayer(TCDPlayer *player);
    TCDPlayer *CDPlayer() const { return m_player; }
    // ---- end of CD play controls ----

public Q_SLOTS:
    void FillTrackList();
    void Button1Click();  // rip ("Rip Tracks" in the CD Ripper menu)
    void Button2Click();  // cancel ("Cancel" in the CD Ripper menu)
    void CheckBox1Click();
    void CheckBox2Click();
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
    // A rip run started by Button1Click has ended (done, cancelled or failed).
    void RipRunFinished();

private:
    void CDRIP1Progress(quint16 percentComplete);
    void CDRIP1EndTrack();
    void SetPanel(int panel, const QString &text);
    QString Extension() const;
    void ShowError(const QString &text);
    // Both return why they failed, or nothing.
    QString openDiscImage(TCdParanoiaLibrary &library, const QString &path);
    QString tickFromCommandLine(const TCdCommandLine &commandLine);

    TCDRIP *m_cdrip;
    QLabel *m_banner;
    QString m_panels[2];
    bool m_ripCancelled = false;
    bool m_running = false;
    // Set while a command-line rip runs that ends the program when done.
    bool m_unattended = false;
    QStringList m_runProblems;

    void setPlayButtonsDown(QToolButton *down);
    TCDPlayer *m_player = nullptr;
    // The library whose active drive the player opens: the one the last disc
    // image went to, else the program's.
    TCdParanoiaLibrary *m_playLibrary = nullptr;
    // The play now running and the row each play marked "Playing".
    int m_currentPlay = 0;
    QHash<int, int> m_playRows;
};

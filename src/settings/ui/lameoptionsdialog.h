#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class TSideBar;
struct TMP3Settings;

// The LAME options dialog: edits every field of MP3Settings, saves and loads
// option sets (*.kxo) and sets the main window's side-bar background.
//
// The dialog holds no settings of its own. FillFromSettings() puts
// MP3Settings into the controls, ReadToSettings() takes them back; OK only
// writes the side-bar background to sondrik.ini and closes, the caller reads
// the controls (see ExecuteLameOptions).
class TFormLameOptions : public QDialog {
    Q_OBJECT
public:
    // `sideBar` is the main window's side bar, changed at once from the
    // "Others" page; it may be null.
    explicit TFormLameOptions(TSideBar *sideBar, QWidget *parent = nullptr);

    // MP3Settings into the controls, then every enabling rule once.
    void FillFromSettings();
    // The controls into MP3Settings.
    void ReadToSettings();
    // The "Others" page from sondrik.ini [Others]; leaves the side bar alone.
    // Runs when the dialog is first shown.
    void FillOthers();
    // Puts every control's enabled state in line with the check boxes and
    // radio buttons.
    void ApplyEnablingRules();

    // The number check of a filter edit box: true when its text is a number of
    // 0 or more; otherwise tells the user and puts the focus back.
    bool CheckFilterEdit(QLineEdit *edit);

    // Handlers.
    void TrackBarBitrateChange();
    void TrackBarVbrMaxBitrateChange();
    void SpeedButtonOutputDirClick();
    void ButtonSaveOptionsClick();
    void ButtonLoadOptionsClick();
    void ButtonOKClick();
    void RadioButtonImageClick();
    void RadioButtonColorClick();
    void SpeedButtonImageClick();
    void SpeedButtonBCClick();
    void SpeedButtonECClick();
    // Back to the skin's side bar colours: OK then removes the user's own
    // colours from sondrik.ini.
    void ButtonSkinColorsClick();

    // The swatch colours, as 0x00BBGGRR.
    qint32 startColorRef() const { return m_startColor; }
    qint32 endColorRef() const { return m_endColor; }
    bool ownColors() const { return m_ownColors; }

    // Banner row and buttons.
    QLineEdit *EditDescription = nullptr;
    QPushButton *ButtonSaveOptions = nullptr;
    QPushButton *ButtonLoadOptions = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetGeneral = nullptr;
    QWidget *TabSheetAdvanced = nullptr;
    QWidget *TabSheetVBR = nullptr;
    QWidget *TabSheetExpert = nullptr;
    QWidget *TabSheetAudio = nullptr;
    QWidget *TabSheetOthers = nullptr;

    // "General".
    QGroupBox *GroupBoxBitrate = nullptr;
    QLabel *LabelBitrate = nullptr;
    QSlider *TrackBarBitrate = nullptr;
    QLabel *LabelLowQuality = nullptr;
    QLabel *LabelHighQuality = nullptr;
    QLabel *LabelMode = nullptr;
    QComboBox *ComboBoxMode = nullptr;
    QLabel *LabelOutputDir = nullptr;
    QRadioButton *RadioButtonInputDir = nullptr;
    QRadioButton *RadioButtonOutputDir = nullptr;
    QLineEdit *EditOutputDir = nullptr;
    QToolButton *SpeedButtonOutputDir = nullptr;
    QCheckBox *CheckBoxKeepTree = nullptr;

    // "Advanced".
    QGroupBox *GroupBoxOptimization = nullptr;
    QComboBox *ComboBoxOptimization = nullptr;
    QGroupBox *GroupBoxFlags = nullptr;
    QCheckBox *CheckBoxCopy = nullptr;
    QCheckBox *CheckBoxCopyright = nullptr;
    QGroupBox *GroupBoxFiling = nullptr;
    QCheckBox *CheckBoxDeleteFileAfterProcessing = nullptr;
    QGroupBox *GroupBoxCRC = nullptr;
    QCheckBox *CheckBoxCRC = nullptr;

    // "VBR".
    QCheckBox *CheckBoxVBR = nullptr;
    QGroupBox *GroupBoxVBRMaxBitrate = nullptr;
    QLabel *LabelVbrMaxBitrate = nullptr;
    QSlider *TrackBarVbrMaxBitrate = nullptr;
    QLabel *LabelVbrHelp = nullptr;
    QCheckBox *CheckBoxVBRDisableTag = nullptr;
    QCheckBox *CheckBoxVBRStrictMin = nullptr;
    QCheckBox *CheckBoxVBRUseABR = nullptr;
    QLabel *LabelABRTarget = nullptr;
    QSpinBox *SpinEditVBRABRTargetBitrate = nullptr;
    QGroupBox *GroupBoxVBRQuality = nullptr;
    QSpinBox *SpinEditVBRQuality = nullptr;

    // "Expert".
    QCheckBox *CheckBoxDifferentBlockTypes = nullptr;
    QCheckBox *CheckBoxDisableFiltering = nullptr;
    QCheckBox *CheckBoxNoRes = nullptr;
    QCheckBox *CheckBoxNoShort = nullptr;
    QCheckBox *CheckBoxISO = nullptr;
    QLabel *LabelATH = nullptr;
    QComboBox *ComboBoxATH = nullptr;
    QLabel *LabelqLevel = nullptr;
    QComboBox *ComboBoxqLevel = nullptr;
    QLabel *LabelCustomOptions = nullptr;
    QLineEdit *EditCustomOptions = nullptr;
    QCheckBox *CheckBoxOnlyCustomOptions = nullptr;

    // "Audio Processing".
    QGroupBox *GroupBoxResample = nullptr;
    QComboBox *ComboBoxResample = nullptr;
    QGroupBox *GroupBoxHighpass = nullptr;
    QCheckBox *CheckBoxHighpassFreq = nullptr;
    QLineEdit *EditHighpassFreq = nullptr;
    QCheckBox *CheckBoxHighpassWidth = nullptr;
    QLineEdit *EditHighpassWidth = nullptr;
    QGroupBox *GroupBoxLowpass = nullptr;
    QCheckBox *CheckBoxLowpassFreq = nullptr;
    QLineEdit *EditLowpassFreq = nullptr;
    QCheckBox *CheckBoxLowpassWidth = nullptr;
    QLineEdit *EditLowpassWidth = nullptr;

    // "Others".
    QGroupBox *GroupBoxSideBar = nullptr;
    QRadioButton *RadioButtonImage = nullptr;
    QLineEdit *EditImage = nullptr;
    QToolButton *SpeedButtonImage = nullptr;
    QRadioButton *RadioButtonColor = nullptr;
    QFrame *startcolor = nullptr;
    QToolButton *SpeedButtonBC = nullptr;
    QFrame *endcolor = nullptr;
    QToolButton *SpeedButtonEC = nullptr;
    QPushButton *ButtonSkinColors = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    // Each page, in lameoptionsdialog_<page>.cpp: its controls, the settings
    // into them and back, and its part of the enabling rules (`normal`: more
    // than the custom options are passed).
    QWidget *createGeneralPage();
    void fillGeneralPage(const TMP3Settings &m);
    void readGeneralPage(TMP3Settings &m) const;
    void enableGeneralPage(bool normal);
    QWidget *createAdvancedPage();
    void fillAdvancedPage(const TMP3Settings &m);
    void readAdvancedPage(TMP3Settings &m) const;
    void enableAdvancedPage(bool normal);
    QWidget *createVBRPage();
    void fillVBRPage(const TMP3Settings &m);
    void readVBRPage(TMP3Settings &m) const;
    void enableVBRPage(bool normal);
    QWidget *createExpertPage();
    void fillExpertPage(const TMP3Settings &m);
    void readExpertPage(TMP3Settings &m) const;
    void enableExpertPage(bool normal);
    QWidget *createAudioPage();
    void fillAudioPage(const TMP3Settings &m);
    void readAudioPage(TMP3Settings &m) const;
    void enableAudioPage(bool normal);
    QWidget *createOthersPage();
    void enableOthersPage();
    void setSwatch(QFrame *swatch, qint32 colorRef);
    // Asks for the colour of one end of the side bar's gradient.
    void chooseSwatchColor(QFrame *swatch);
    void applyGradientToSideBar();
    void showSkinColors();
    void showPlainColorWhenEqual();

    TSideBar *m_sideBar;
    qint32 m_startColor = 8388608;
    qint32 m_endColor = 0;
    // The swatches hold colours the user chose rather than the skin's.
    bool m_ownColors = false;
    bool m_othersFilled = false;
    bool m_checkingFilter = false;
};

// Opens the dialog for the main window: centred over `owner`, filled from
// MP3Settings and shown modally; on OK the controls go back into MP3Settings
// and the program settings file is written. Returns whether OK was chosen.
bool ExecuteLameOptions(QWidget *owner, TSideBar *sideBar);

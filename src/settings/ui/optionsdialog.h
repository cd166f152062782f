#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The program options: where the encoder is, its priority, the histogram
// colours, what "Shutdown" does and whether the end of a run shows its
// summary; the interface font and menu style ride along hidden so that their
// values pass through unchanged.
class TFormOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptions(QWidget *owner);

    void FillFromGlobals();
    void ReadIntoGlobals() const;

    qint32 lrColor() const { return m_lrColor; }
    qint32 msColor() const { return m_msColor; }

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetGeneral = nullptr;
    QGroupBox *GroupBoxLame = nullptr;
    QLineEdit *EditEncoder = nullptr;
    QToolButton *SpeedButtonEncoder = nullptr;
    QGroupBox *GroupBoxPriority = nullptr;
    QComboBox *ComboBoxPriority = nullptr;
    QSpinBox *SpinEditJobs = nullptr;
    QGroupBox *GroupBoxHistogram = nullptr;
    QFrame *ShapeLRColor = nullptr;
    QPushButton *ButtonPickLRStereoColor = nullptr;
    QFrame *ShapeMSColor = nullptr;
    QPushButton *ButtonPickMSStereoColor = nullptr;
    QLabel *LabelShutdownFlag = nullptr;
    QComboBox *ComboBoxShutdownFlag = nullptr;
    QCheckBox *CheckBoxShowRunSummary = nullptr;
    QGroupBox *GroupBoxUserInterface = nullptr;
    QComboBox *ComboBoxFonts = nullptr;
    QCheckBox *CheckBoxXPMenu = nullptr;
    QLabel *LabelRestartRequired = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

private:
    void SpeedButtonEncoderClick();
    void ButtonOKClick();
    void pickColor(QFrame *swatch, qint32 &color);
    static void paintSwatch(QFrame *swatch, qint32 color);

    qint32 m_lrColor = 0;
    qint32 m_msColor = 0;
};

// Opens the dialog over `owner`, filled from GlobalVars; on OK puts the values
// into GlobalVars and rewrites the settings file (a write error is shown
// after the dialog has closed). Returns whether OK was pressed.
bool ExecuteOptions(QWidget *owner);

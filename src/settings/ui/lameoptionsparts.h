#pragma once

#include <QString>

#include <initializer_list>

class KError;
class QCheckBox;
class QComboBox;
class QIcon;
class QLineEdit;
class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;

// What the pages of the LAME options dialog (lameoptionsdialog_*.cpp) build
// their controls from, so that every page looks and behaves alike.
namespace LameOptionsParts {

inline QString S(const char *text) { return QString::fromUtf8(text); }

// A tooltip, kept with the line breaks it was written with.
QString Hint(const char *text);
void showError(const KError &error);

QIcon folderIcon(const QWidget *w);
// Four colour squares, for the colour buttons.
QIcon colorsIcon();

QToolButton *browseButton(QWidget *parent, const char *name, const QIcon &icon);
QComboBox *dropDown(QWidget *parent, const char *name, std::initializer_list<const char *> items);
QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption, const char *hint = nullptr);
// A slider over the bitrate table's positions.
QSlider *bitrateSlider(QWidget *parent, const char *name);
QString sliderLabel(const QSlider *slider);
// A spin box of one digit (0 to 9 at most): typing a digit sets it, the
// arrows step it.
QSpinBox *digitSpinBox(QWidget *parent, const char *name, int minimum, int maximum);
// A box for a filter frequency or width in kHz (checked on leaving it).
QLineEdit *filterEdit(QWidget *parent, const char *name, const char *hint = nullptr);

// A list's chosen entry as the code it stands for (its position plus
// `offset`). A list without a chosen entry (a stored code it does not know)
// keeps the stored code rather than inventing one.
template <class Code> void takeChosenCode(int chosen, Code &code, int offset = 0)
{
    if (chosen >= 0)
        code = Code(chosen + offset);
}

// The list entry that shows a stored code, or none for a code it does not
// know.
int entryOfCode(const QComboBox *list, int code);

// A folder as the settings store it: with a trailing "/".
QString WithTrailingSlash(const QString &folder);

} // namespace LameOptionsParts

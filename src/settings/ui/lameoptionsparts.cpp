/*
 * Small factories and helpers from which the LAME option pages build their controls. Each factory
 * creates a widget under the given parent, sets its object name from the given C string and
 * applies the settings shared by every page. The bitrate slider and sliderLabel work as a pair
 * over one-based positions into the bitrate table. A one-digit spin box subclass makes a typed
 * digit replace the value shown.
 */
#include "settings/ui/lameoptionsparts.h"

#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QKeyEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

namespace LameOptionsParts {

QString Hint(const char *text)
{
    // Hint texts are written with CR LF breaks, and each pair becomes a single LF before the text
    // is used as a tooltip.
    QString hint = S(text);
    hint.replace(S("\r\n"), S("\n"));
    return hint;
}

void showError(const KError &error) { ShowMessageBox(error.message(), S("Kestrix"), mb::OK | mb::ICONERROR); }

QIcon folderIcon(const QWidget *w) { return w->style()->standardIcon(QStyle::SP_DirOpenIcon); }

QIcon colorsIcon()
{
    // A transparent 16 by 16 canvas gets four 6 by 6 squares, one per corner, with a 2-pixel gap
    // between them. The theme's colour-select icon is preferred, and this drawing is only the
    // fallback.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(1, 1, 6, 6, QColor(220, 40, 40));
    p.fillRect(9, 1, 6, 6, QColor(40, 170, 60));
    p.fillRect(1, 9, 6, 6, QColor(40, 80, 220));
    p.fillRect(9, 9, 6, 6, QColor(240, 200, 40));
    return QIcon::fromTheme(S("color-select"), QIcon(pm));
}

QToolButton *browseButton(QWidget *parent, const char *name, const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(S(name));
    b->setIcon(icon);
    b->setAutoRaise(false);
    return b;
}

QComboBox *dropDown(QWidget *parent, const char *name, std::initializer_list<const char *> items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(S(name));
    for (const char *item : items)
        c->addItem(S(item));
    return c;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption, const char *hint)
{
    auto *c = new QCheckBox(S(caption), parent);
    c->setObjectName(S(name));
    // A null hint leaves the check box without a tooltip.
    if (hint)
        c->setToolTip(Hint(hint));
    return c;
}

QSlider *bitrateSlider(QWidget *parent, const char *name)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(S(name));
    // There is one position per table entry, starting at 1. A page step and tick interval of 1
    // make every key step and every tick move by one entry.
    s->setRange(1, int(BitrateTableEntries.size()));
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    return s;
}

namespace {

// A typed digit takes the place of the value wherever the cursor stands: a
// box one digit wide has no room to insert it beside the one it shows.
class DigitSpinBox final : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = event->text();
        // Only a key that produces exactly one digit selects the text first, so the base handler
        // then replaces the value; arrows, Backspace and other keys behave as usual.
        if (typed.size() == 1 && typed.front().isDigit())
            lineEdit()->selectAll();
        QSpinBox::keyPressEvent(event);
    }
};

} // namespace

QSpinBox *digitSpinBox(QWidget *parent, const char *name, int minimum, int maximum)
{
    auto *box = new DigitSpinBox(parent);
    box->setObjectName(S(name));
    box->setRange(minimum, maximum);
    box->setSingleStep(1);
    return box;
}

QString sliderLabel(const QSlider *slider)
{
    return S("Current bitrate: %1 kbit").arg(BitrateTable(slider->value()));
}

QLineEdit *filterEdit(QWidget *parent, const char *name, const char *hint)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(S(name));
    // At most five characters are accepted, while the width leaves room for eight zeros plus 12
    // pixels.
    e->setMaxLength(5);
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(S("00000000")) + 12);
    if (hint)
        e->setToolTip(Hint(hint));
    return e;
}

// A code that is a valid index is its own entry, and anything else gives -1, meaning no selection.
// Example: with three entries, code 2 gives 2, while code 3 or -1 gives -1.
int entryOfCode(const QComboBox *list, int code) { return code >= 0 && code < list->count() ? code : -1; }

QString WithTrailingSlash(const QString &folder)
{
    // Example: "/music" becomes "/music/", while "/music/" is returned as it is.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace LameOptionsParts

// Every shipped skin keeps its controls findable: the text and the
// indicators of check boxes, radio buttons, tool buttons, column headers,
// tabs, status panels and disabled controls, and the edges of text fields,
// combo boxes and spin boxes, stand at least 3:1 against what
// they are drawn on (WCAG's non-text contrast). Measured on the pixels of the
// real windows as the skin draws them, not on the skin file's colour values.
#include "app/colorcontrast.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "app/skinengine.h"
#include "batch/ui/filelistmodel.h"
#include "settings/ui/lameoptionsdialog.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QDialog>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// Skin names in the test's messages.
void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace {

constexpr double Needed = MinimumControlContrast;

QImage shotOf(QWidget *widget)
{
    QApplication::processEvents();
    return widget->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// `rect` of `widget` in its window's coordinates.
QRect inWindow(const QWidget *widget, const QRect &rect)
{
    return QRect(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
}

// Text or a glyph on a plain or gently shaded ground: the strongest contrast
// of any pixel of `area` against the colour most of the area has.
double inkContrast(const QImage &shot, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y)];
    if (counts.isEmpty())
        return 0;
    const QRgb ground = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](auto a, auto b) {
                            return a.second < b.second;
                        })->first;
    double best = 1;
    for (auto it = counts.keyBegin(); it != counts.keyEnd(); ++it)
        best = std::max(best, ContrastRatio(QColor(*it), QColor(ground)));
    return best;
}

// An indicator against the ground beside it: the strongest contrast of any
// pixel of `box` against the pixel two to the left of its middle.
double boxContrast(const QImage &shot, const QRect &box)
{
    const QColor ground = shot.pixelColor(box.left() - 2, box.center().y());
    double best = 1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, ContrastRatio(shot.pixelColor(x, y), ground));
    return best;
}

// How far a state shows: the strongest contrast between the same pixel of
// `box` in two pictures.
double changeContrast(const QImage &a, const QImage &b, const QRect &box)
{
    double best = 1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, ContrastRatio(a.pixelColor(x, y), b.pixelColor(x, y)));
    return best;
}

struct Indicator {
    QRect box;
    QRect text;
};

// Where the style draws a check box's or radio button's indicator and text.
Indicator indicatorOf(QAbstractButton *button, bool radio)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle *style = button->style();
    const QRect box = style->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                            &option, button);
    QRect text = style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                       &option, button);
    text.setWidth(std::min(text.width(), button->fontMetrics().horizontalAdvance(button->text()) + 4));
    return {inWindow(button, box), inWindow(button, text)};
}

// A check box or radio button: the empty box stands out from the window, a
// tick shows, and the caption reads, enabled or not.
void expectReadableIndicator(QAbstractButton *button, bool radio, const std::string &what)
{
    button->clearFocus();
    const Indicator where = indicatorOf(button, radio);
    button->setChecked(false);
    const QImage off = shotOf(button);
    button->setChecked(true);
    const QImage on = shotOf(button);
    EXPECT_GE(boxContrast(off, where.box), Needed) << what << ": the empty indicator";
    EXPECT_GE(changeContrast(off, on, where.box), Needed) << what << ": the tick";
    EXPECT_GE(inkContrast(off, where.text), Needed) << what << ": the caption";

    button->setEnabled(false);
    const QImage disabled = shotOf(button);
    EXPECT_GE(boxContrast(disabled, where.box), Needed) << what << ": the disabled indicator";
    EXPECT_GE(inkContrast(disabled, where.text), Needed) << what << ": the disabled caption";
    button->setEnabled(true);
}

QStringList shippedSkins()
{
    return QDir(SourceDir() + QStringLiteral("/data/Skins")).entryList({QStringLiteral("*.mskn")}, QDir::Files);
}

class Contrast : public ::testing::TestWithParam<QString> {
protected:
    // The skin as the program starts with it: named in sondrik.ini, read
    // from the program's Skins folder.
    void SetUp() override
    {
        const QString name = QFileInfo(GetParam()).completeBaseName();
        QDir().mkpath(dir.file(QStringLiteral("Skins")));
        ASSERT_TRUE(QFile::copy(SourceDir() + QStringLiteral("/data/Skins/") + GetParam(),
                                dir.file(QStringLiteral("Skins/") + GetParam())));
        dir.write(QStringLiteral("sondrik.ini"), "[General]\r\nSkin=" + name.toUtf8() + "\r\n");
        ASSERT_EQ(SkinEngine().setSkinFile(dir.file(QStringLiteral("Skins/") + GetParam())), TSkinEngine::Applied);
    }
    void TearDown() override { SkinEngine().setSkinFile(QString()); }

    std::string skin() const { return GetParam().toStdString(); }
    ProgramDir dir;
    ScriptedQuestions questions;
};

TEST_P(Contrast, MainWindowToolButtonsHeadersTabsAndStatusPanels)
{
    TFormMain w;
    ASSERT_EQ(SkinEngine().skin().name, QFileInfo(GetParam()).completeBaseName());
    w.resize(760, 520);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // Tool buttons, their glyphs alone and their captions alone.
    for (QAction *layout : {w.ActionToolbarIcons, w.ActionToolbarCaptions}) {
        layout->trigger();
        const QImage shot = shotOf(w.toolBar());
        for (QAction *action : w.toolBar()->actions()) {
            QWidget *button = w.toolBar()->widgetForAction(action);
            if (action->isSeparator() || !button || !button->isVisible())
                continue;
            EXPECT_GE(inkContrast(shot, inWindow(button, button->rect().adjusted(2, 2, -2, -2))), Needed)
                << skin() << ": tool button " << action->toolTip().toStdString() << " with "
                << layout->text().toStdString();
        }
    }

    // Column headers: each caption on its section.
    const QHeaderView *header = w.fileListView()->header();
    QImage headers = shotOf(w.fileListView());
    for (int i = 0; i < header->count(); ++i) {
        const QString caption = w.fileList().model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        int x = header->sectionViewportPosition(i);
        const int width = std::min(header->sectionSize(i) - 6, header->fontMetrics().horizontalAdvance(caption) + 6);
        if (x < 0 || x + width + 2 > header->viewport()->width()) {
            // Beyond the list's width: scrolled into view first.
            w.fileListView()->horizontalScrollBar()->setValue(header->sectionPosition(i));
            headers = shotOf(w.fileListView());
            x = header->sectionViewportPosition(i);
        }
        EXPECT_GE(inkContrast(headers, inWindow(header->viewport(), QRect(x + 2, 3, width, header->height() - 6))),
                  Needed)
            << skin() << ": header " << caption.toStdString();
    }

    // Tabs, the chosen one and the other, each caption on its tab.
    const QTabBar *tabs = w.pages()->tabBar();
    const QImage tabShot = shotOf(w.pages());
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_GE(inkContrast(tabShot, inWindow(tabs, tabs->tabRect(i).adjusted(6, 7, -8, -4))), Needed)
            << skin() << ": tab " << i;

    // Status panels.
    w.SetStatusText(0, QStringLiteral("Loading files..."));
    w.SetStatusText(1, QStringLiteral("Playing Track3"));
    const QImage status = shotOf(w.statusBar());
    for (QLabel *panel : w.statusBar()->findChildren<QLabel *>())
        EXPECT_GE(inkContrast(status, inWindow(panel, panel->contentsRect().adjusted(2, 2, -2, -2))), Needed)
            << skin() << ": status panel " << panel->text().toStdString();

    // A greyed command in the context menu of the empty list.
    w.ActionListUpdate();
    ASSERT_FALSE(w.ActionEncode->isEnabled());
    w.listMenu()->popup(w.mapToGlobal(QPoint(200, 200)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.listMenu()));
    const QImage menu = w.listMenu()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect item = w.listMenu()->actionGeometry(w.ActionEncode);
    const int textWidth = w.listMenu()->fontMetrics().horizontalAdvance(QStringLiteral("Encode"));
    // The caption starts after the room for check marks and icons.
    const QRect caption(item.left(), item.top() + 2, item.width() / 2 + textWidth, item.height() - 4);
    EXPECT_GE(inkContrast(menu, caption), Needed) << skin() << ": disabled menu command";
    w.listMenu()->hide();
}

TEST_P(Contrast, DialogCheckBoxesRadioButtonsToolButtonsAndDisabledText)
{
    TFormLameOptions d(nullptr);
    d.FillFromSettings();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));

    d.PageControl->setCurrentWidget(d.TabSheetAdvanced);
    expectReadableIndicator(d.CheckBoxCRC, false, skin() + " check box");
    d.PageControl->setCurrentWidget(d.TabSheetGeneral);
    expectReadableIndicator(d.RadioButtonOutputDir, true, skin() + " radio button");

    // A tool button of the dialog: its picture on its face.
    d.RadioButtonOutputDir->setChecked(true);
    d.ApplyEnablingRules();
    QToolButton *browse = d.SpeedButtonOutputDir;
    const QImage general = shotOf(browse);
    EXPECT_GE(inkContrast(general, inWindow(browse, browse->rect().adjusted(3, 3, -3, -3))), Needed)
        << skin() << ": tool button";

    // A label greyed by the rules: "Target bitrate for ABR" without ABR.
    d.PageControl->setCurrentWidget(d.TabSheetVBR);
    d.CheckBoxVBR->setChecked(true);
    d.CheckBoxVBRUseABR->setChecked(false);
    d.ApplyEnablingRules();
    ASSERT_FALSE(d.LabelABRTarget->isEnabled());
    const QImage vbr = shotOf(d.LabelABRTarget);
    EXPECT_GE(inkContrast(vbr, inWindow(d.LabelABRTarget, d.LabelABRTarget->contentsRect())), Needed)
        << skin() << ": disabled label";

    // The dialog's tabs.
    const QTabBar *tabs = d.PageControl->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_GE(inkContrast(vbr, inWindow(tabs, tabs->tabRect(i).adjusted(6, 7, -8, -4))), Needed)
            << skin() << ": dialog tab " << i;
}

// The edges of text fields, combo boxes and spin boxes on every page of the
// LAME options: the strongest pixel of the left edge's middle third against
// the window beside it, enabled or greyed by the rules.
TEST_P(Contrast, FieldEdges)
{
    TFormLameOptions d(nullptr);
    d.FillFromSettings();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    int fields = 0;
    for (int page = 0; page < d.PageControl->count(); ++page) {
        d.PageControl->setCurrentIndex(page);
        // A field with the focus shows the highlight: the edges as they are without.
        d.PageControl->tabBar()->setFocus();
        const QImage shot = shotOf(&d);
        QList<QWidget *> found;
        for (QComboBox *box : d.PageControl->currentWidget()->findChildren<QComboBox *>())
            found << box;
        for (QAbstractSpinBox *box : d.PageControl->currentWidget()->findChildren<QAbstractSpinBox *>())
            found << box;
        for (QLineEdit *edit : d.PageControl->currentWidget()->findChildren<QLineEdit *>())
            // The editors inside combo boxes and spin boxes have no edges of their own.
            if (!qobject_cast<QComboBox *>(edit->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                found << edit;
        for (QWidget *field : found) {
            if (!field->isVisible())
                continue;
            ++fields;
            const QRect edge = inWindow(field, QRect(0, field->height() / 3, 2, field->height() / 3));
            EXPECT_GE(boxContrast(shot, edge), Needed)
                << skin() << ": the edge of " << field->metaObject()->className() << " "
                << field->objectName().toStdString() << (field->isEnabled() ? "" : " (disabled)") << " on page "
                << page;
        }
    }
    EXPECT_GT(fields, 5);
}

// A list whose rows' drawing options the test can ask for.
class TrackList : public QTreeWidget {
public:
    using QTreeWidget::initViewItemOption;
    using QTreeWidget::QTreeWidget;
};

// The tick boxes of a list's rows (the CD page's tracks): on the list's base.
TEST_P(Contrast, ListTickBoxes)
{
    QDialog page;
    auto *tracks = new TrackList(&page);
    tracks->setHeaderLabels({QStringLiteral("Track"), QStringLiteral("Length")});
    auto *item = new QTreeWidgetItem(tracks, {QStringLiteral("Track01"), QStringLiteral("4:01")});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    auto *layout = new QVBoxLayout(&page);
    layout->addWidget(tracks);
    page.resize(300, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // Where the style puts the row's box.
    QStyleOptionViewItem option;
    tracks->initViewItemOption(&option);
    option.rect = tracks->visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    const QRect check = tracks->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tracks);
    const QRect box = inWindow(tracks->viewport(), check);
    const QImage off = shotOf(tracks);
    item->setCheckState(0, Qt::Checked);
    const QImage on = shotOf(tracks);
    EXPECT_GE(boxContrast(off, box), Needed) << skin() << ": the empty tick box of a row";
    EXPECT_GE(changeContrast(off, on, box), Needed) << skin() << ": the tick of a row";
}

INSTANTIATE_TEST_SUITE_P(ShippedSkins, Contrast, ::testing::ValuesIn(shippedSkins()),
                         [](const ::testing::TestParamInfo<QString> &param) {
                             return QFileInfo(param.param).completeBaseName().toStdString();
                         });

} // namespace

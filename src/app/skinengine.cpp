#include "app/skinengine.h"

#include "app/colorcontrast.h"
#include "app/programstyle.h"
#include "settings/errors.h"
#include "settings/questions.h"
#include "settings/utilfuncs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStyle>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// Anything larger is not a skin someone wrote by hand; refusing it keeps a
// wrongly chosen file (a recording, an image) from being read whole.
constexpr qint64 MaxSkinSize = 1024 * 1024;

const QString HeaderSection = S("[Kestrix Skin]");
const QString SheetSection = S("[Style Sheet]");

// Colours a skin must set; every other role is derived from them.
const char *const RequiredKeys[] = {"Window", "WindowText", "Base", "Text", "Highlight", "HighlightedText"};

// Colour keys that are not palette roles.
const char *const ExtraColorKeys[] = {"DisabledText", "SideBarBegin", "SideBarEnd", "SideBarText"};

bool isColorKey(const QString &key)
{
    for (const SkinPaletteKey &k : PaletteKeys())
        if (key.compare(QLatin1StringView(k.key), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *k : ExtraColorKeys)
        if (key.compare(QLatin1StringView(k), Qt::CaseInsensitive) == 0)
            return true;
    for (const SkinLookKey &k : LookKeys())
        if (key.compare(QLatin1StringView(k.key), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Qt's colour forms (#rgb, #rrggbb, #aarrggbb, SVG names) and the style
// sheet forms rgb(r, g, b) and rgba(r, g, b, a), each part 0 to 255. An
// invalid colour when the text is none of them.
QColor parseColor(const QString &value)
{
    const QString lower = value.toLower();
    const bool rgba = lower.startsWith(u"rgba(");
    if (!(rgba || lower.startsWith(u"rgb(")) || !lower.endsWith(u')'))
        return QColor::fromString(value);
    const qsizetype open = lower.indexOf(u'(');
    const QStringList parts = lower.mid(open + 1, lower.size() - open - 2).split(u',');
    if (parts.size() != (rgba ? 4 : 3))
        return {};
    int channels[4] = {0, 0, 0, 255};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        channels[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || channels[i] < 0 || channels[i] > 255)
            return {};
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

QString cssColor(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return S("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

KError broken(const QString &origin, const QString &why)
{
    return KError(S("\"%1\" %2").arg(origin, why));
}

// The last character of the comment or quoted text that begins at `at`, or
// -1 when none begins there. Throws when it is never closed; quoted text
// ends on its line.
qsizetype skipCommentOrQuote(const QString &sheet, qsizetype at, int line, const QString &origin)
{
    const QChar c = sheet[at];
    if (c == u'/' && at + 1 < sheet.size() && sheet[at + 1] == u'*') {
        const qsizetype end = sheet.indexOf(S("*/"), at + 2);
        if (end < 0)
            throw broken(origin, S("has a comment that is never closed (line %1).").arg(line));
        return end + 1;
    }
    if (c == u'"' || c == u'\'') {
        const qsizetype end = sheet.indexOf(c, at + 1);
        if (end < 0 || sheet.mid(at, end - at).contains(u'\n'))
            throw broken(origin, S("has a quoted text that is never closed (line %1).").arg(line));
        return end;
    }
    return -1;
}

// Walks a style sheet for the checks below: comments and quoted text go to
// `out` whole (and must be closed); every other character is handed to
// `step(i, line, out)`, which appends what it makes of it and returns the
// index of the last character it used. `line` is the line of character i.
template <class Step>
QString walkSheet(const QString &sheet, int firstLine, const QString &origin, Step &&step)
{
    QString out;
    out.reserve(sheet.size());
    int line = firstLine;
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        if (sheet[i] == u'\n')
            ++line;
        if (const qsizetype end = skipCommentOrQuote(sheet, i, line, origin); end >= 0) {
            const QString skipped = sheet.mid(i, end + 1 - i);
            line += int(skipped.count(u'\n'));
            out += skipped;
            i = end;
            continue;
        }
        i = step(i, line, out);
    }
    return out;
}

// Substitutes @Key values and checks that comments, strings and braces are
// closed, so that a cut-off or mangled sheet is caught with a line number
// instead of being silently ignored by Qt.
QString expandSheet(const QString &sheet, int firstLine, const QHash<QString, QString> &values, const QString &origin)
{
    int depth = 0;
    int openLine = 0;
    QString out = walkSheet(sheet, firstLine, origin, [&](qsizetype i, int line, QString &to) {
        const QChar c = sheet[i];
        if (c == u'@') {
            qsizetype j = i + 1;
            while (j < sheet.size() && (sheet[j].isLetterOrNumber() || sheet[j] == u'_'))
                ++j;
            const QString key = sheet.mid(i + 1, j - i - 1);
            const auto it = values.find(key.toLower());
            if (key.isEmpty() || it == values.end())
                throw broken(origin, S("uses \"@%1\", which the skin does not define (line %2).").arg(key).arg(line));
            to += *it;
            return j - 1;
        }
        if (c == u'{') {
            if (depth == 0)
                openLine = line;
            ++depth;
        } else if (c == u'}') {
            if (--depth < 0)
                throw broken(origin, S("has a \"}\" without its \"{\" (line %1).").arg(line));
        }
        to += c;
        return i;
    });
    if (depth != 0)
        throw broken(origin, S("has a \"{\" that is never closed (line %1).").arg(openLine));
    return out;
}

// Checks the picture every url() of an expanded style sheet names, and gives
// a relative name the skin file's folder. Qt reads those pictures while it
// draws, where a named pipe or a device would stop the program, so each must
// be a plain file (or one of the program's resources, ":/..."); a missing
// picture only leaves its place empty, as Qt does. Without the folder Qt
// would take a relative name from whatever folder the program started in.
QString checkSheetPictures(const QString &sheet, int firstLine, const QString &origin)
{
    const QString folder = QFileInfo(origin).absolutePath();
    // The sheet's own comments and strings were found closed when it was
    // expanded, but a value put in for an @Key may have opened one: the walk
    // checks them again.
    return walkSheet(sheet, firstLine, origin, [&](qsizetype i, int line, QString &out) {
        const bool startsWord = i == 0 || !(sheet[i - 1].isLetterOrNumber() || sheet[i - 1] == u'-');
        if (!startsWord || !QStringView(sheet).mid(i, 4).startsWith(u"url(", Qt::CaseInsensitive)) {
            out += sheet[i];
            return i;
        }
        // url( name ) or url( "name" ), on one line.
        qsizetype j = i + 4;
        while (j < sheet.size() && (sheet[j] == u' ' || sheet[j] == u'\t'))
            ++j;
        QString name;
        if (j < sheet.size() && (sheet[j] == u'"' || sheet[j] == u'\'')) {
            const qsizetype close = skipCommentOrQuote(sheet, j, line, origin);
            name = sheet.mid(j + 1, close - j - 1);
            j = close + 1;
            while (j < sheet.size() && (sheet[j] == u' ' || sheet[j] == u'\t'))
                ++j;
        } else {
            qsizetype close = j;
            while (close < sheet.size() && sheet[close] != u')' && sheet[close] != u'\n')
                ++close;
            name = sheet.mid(j, close - j).trimmed();
            j = close;
        }
        if (j >= sheet.size() || sheet[j] != u')')
            throw broken(origin, S("has a url( that is never closed (line %1).").arg(line));
        if (name.isEmpty() || name.startsWith(u':') || name.startsWith(S("qrc:"), Qt::CaseInsensitive)) {
            out += sheet.mid(i, j + 1 - i); // nothing to read, or nothing on disk
            return j;
        }
        QString path = name;
        if (QDir::isRelativePath(name))
            path = QDir::cleanPath(QDir(folder).absoluteFilePath(name));
        if (const QString kind = NotAPlainFile(path); !kind.isEmpty())
            throw broken(origin, S("uses the picture \"%1\", which is %2, not a picture file (line %3).")
                                     .arg(name, kind)
                                     .arg(line));
        if (path.contains(u'"') || path.contains(u'\\'))
            throw broken(origin, S("uses the picture \"%1\", whose name a style sheet cannot hold (line %2).")
                                     .arg(name)
                                     .arg(line));
        out += S("url(\"%1\")").arg(path);
        return j;
    });
}

// Set while a style sheet is being tried, to catch Qt's parse warning.
bool g_sheetParseFailed = false;
QtMessageHandler g_previousHandler = nullptr;

void catchSheetWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(S("Could not parse")) && message.contains(S("stylesheet"), Qt::CaseInsensitive)) {
        g_sheetParseFailed = true;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

const QList<SkinPaletteKey> &PaletteKeys()
{
    static const QList<SkinPaletteKey> keys = {
        {"Window", QPalette::Window},
        {"WindowText", QPalette::WindowText},
        {"Base", QPalette::Base},
        {"AlternateBase", QPalette::AlternateBase},
        {"Text", QPalette::Text},
        {"Button", QPalette::Button},
        {"ButtonText", QPalette::ButtonText},
        {"BrightText", QPalette::BrightText},
        {"Highlight", QPalette::Highlight},
        {"HighlightedText", QPalette::HighlightedText},
        {"ToolTipBase", QPalette::ToolTipBase},
        {"ToolTipText", QPalette::ToolTipText},
        {"Link", QPalette::Link},
        {"LinkVisited", QPalette::LinkVisited},
        {"PlaceholderText", QPalette::PlaceholderText},
        {"Light", QPalette::Light},
        {"Midlight", QPalette::Midlight},
        {"Mid", QPalette::Mid},
        {"Dark", QPalette::Dark},
        {"Shadow", QPalette::Shadow},
    };
    return keys;
}

const QList<SkinLookKey> &LookKeys()
{
    static const QList<SkinLookKey> keys = {
        {"MenuTop", &TSkinLook::menuTop},
        {"MenuBottom", &TSkinLook::menuBottom},
        {"MenuText", &TSkinLook::menuText},
        {"MenuHover", &TSkinLook::menuHover},
        {"Border", &TSkinLook::border},
        {"ToolTop", &TSkinLook::toolTop},
        {"ToolBottom", &TSkinLook::toolBottom},
        {"ToolHover", &TSkinLook::toolHover},
        {"TabInactive", &TSkinLook::tabInactive},
        {"TabHover", &TSkinLook::tabHover},
        {"StatusPanel", &TSkinLook::statusPanel},
        {"HeaderTop", &TSkinLook::headerTop},
        {"HeaderBottom", &TSkinLook::headerBottom},
        {"HeaderText", &TSkinLook::headerText},
        {"ButtonTop", &TSkinLook::buttonTop},
        {"ChunkTop", &TSkinLook::chunkTop},
        {"GroupTitle", &TSkinLook::groupTitle},
    };
    return keys;
}

TSkin ParseSkin(const QByteArray &content, const QString &origin)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(content);
    if (decoder.hasError() || text.contains(QChar(0)))
        throw broken(origin, S("is not a skin: it is not a text file."));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(S("\r\n"), S("\n"));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');

    TSkin skin;
    QHash<QString, QColor> colors; // lower-case key -> colour
    QHash<QString, QString> values; // lower-case key -> text, for the style sheet
    bool header = false;
    qsizetype sheetStart = -1;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        const int lineNo = int(n + 1);
        if (line.isEmpty() || line.startsWith(u';') || (!header && line.startsWith(u'#')))
            continue;
        if (!header) {
            if (line.compare(HeaderSection, Qt::CaseInsensitive) != 0)
                throw broken(origin, S("is not a skin: a skin file begins with the line %1.").arg(HeaderSection));
            header = true;
            continue;
        }
        if (line.compare(SheetSection, Qt::CaseInsensitive) == 0) {
            sheetStart = n + 1;
            break;
        }
        if (line.startsWith(u'['))
            throw broken(origin, S("has the unknown section %1 (line %2).").arg(line).arg(lineNo));
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            throw broken(origin, S("has a line that is not Key=Value (line %1).").arg(lineNo));
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1);
        if (const qsizetype comment = value.indexOf(u';'); comment >= 0)
            value.truncate(comment);
        value = value.trimmed();
        if (key.compare(S("Name"), Qt::CaseInsensitive) == 0) {
            skin.name = value;
        } else if (isColorKey(key)) {
            const QColor color = parseColor(value);
            if (!color.isValid())
                throw broken(origin, S("gives %1 the value \"%2\", which is not a colour (line %3).")
                                         .arg(key, value)
                                         .arg(lineNo));
            colors.insert(key.toLower(), color);
        } else {
            // Any other key (MenuTop=#3a6fb8, Radius=4px) is a value the style
            // sheet can use; Author, Description and the like are simply unused.
            values.insert(key.toLower(), value);
        }
    }
    if (!header)
        throw broken(origin, S("is not a skin: it is empty."));
    for (const char *key : RequiredKeys)
        if (!colors.contains(S(key).toLower()))
            throw broken(origin, S("sets no %1 colour, which every skin needs.").arg(S(key)));
    if (skin.name.isEmpty())
        skin.name = QFileInfo(origin).completeBaseName();
    if (skin.name.isEmpty())
        skin.name = S("Skin");

    auto color = [&colors](const char *key, const QColor &fallback) {
        return colors.value(S(key).toLower(), fallback);
    };
    const QColor window = color("Window", {});
    const QColor windowText = color("WindowText", {});
    const QColor base = color("Base", {});
    const QColor text_ = color("Text", {});
    const QColor button = color("Button", window);
    const QColor highlight = color("Highlight", {});

    // Fill in what the skin leaves out, so that a short skin is still complete.
    colors.insert(S("button"), button);
    colors.insert(S("buttontext"), color("ButtonText", windowText));
    colors.insert(S("alternatebase"), color("AlternateBase", MixColors(base, window, 0.5)));
    colors.insert(S("brighttext"), color("BrightText", QColor(Qt::white)));
    colors.insert(S("tooltipbase"), color("ToolTipBase", base));
    colors.insert(S("tooltiptext"), color("ToolTipText", text_));
    colors.insert(S("link"), color("Link", highlight));
    colors.insert(S("linkvisited"), color("LinkVisited", MixColors(highlight, text_, 0.3)));
    // Greyed text is still read: it keeps 3:1 against what it stands on.
    colors.insert(S("disabledtext"), color("DisabledText", ColorWithContrast(MixColors(text_, base, 0.55), text_,
                                                                             {window, base, button})));
    colors.insert(S("placeholdertext"), color("PlaceholderText", colors.value(S("disabledtext"))));
    colors.insert(S("light"), color("Light", button.lighter(150)));
    colors.insert(S("midlight"), color("Midlight", MixColors(button, button.lighter(150), 0.5)));
    colors.insert(S("mid"), color("Mid", button.darker(130)));
    colors.insert(S("dark"), color("Dark", button.darker(160)));
    colors.insert(S("shadow"), color("Shadow", button.darker(300)));

    QPalette palette(button, window);
    for (const SkinPaletteKey &k : PaletteKeys())
        palette.setColor(k.role, colors.value(S(k.key).toLower()));
    const QColor disabledText = colors.value(S("disabledtext"));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, MixColors(highlight, window, 0.5));
    skin.palette = palette;

    // The controls' colours; those left out follow the palette.
    QColor hoverMark = highlight;
    hoverMark.setAlpha(60);
    const QColor toolHover = color("ToolHover", MixColors(window, highlight, 0.2));
    const std::pair<const char *, QColor> derived[] = {
        {"MenuTop", window},
        {"MenuBottom", window.darker(106)},
        {"MenuText", windowText},
        {"MenuHover", hoverMark},
        {"Border", MixColors(window, windowText, 0.3)},
        {"ToolTop", window.lighter(104)},
        {"ToolBottom", window.darker(104)},
        {"ToolHover", toolHover},
        {"TabInactive", window.darker(108)},
        {"TabHover", toolHover},
        {"StatusPanel", window},
        {"HeaderTop", button.lighter(104)},
        {"HeaderBottom", button.darker(104)},
        {"HeaderText", colors.value(S("buttontext"))},
        {"ButtonTop", button.lighter(110)},
        {"ChunkTop", highlight.lighter(140)},
        {"GroupTitle", colors.value(S("link"))},
    };
    for (const auto &[key, fallback] : derived)
        colors.insert(S(key).toLower(), color(key, fallback));
    for (const SkinLookKey &k : LookKeys())
        skin.look.*k.color = colors.value(S(k.key).toLower());

    skin.sideBarBegin = colors.value(S("sidebarbegin"));
    skin.sideBarEnd = colors.value(S("sidebarend"), skin.sideBarBegin);
    skin.sideBarText = colors.value(S("sidebartext"));

    if (sheetStart >= 0) {
        const QString sheet = lines.mid(sheetStart).join(u'\n');
        for (auto it = colors.cbegin(); it != colors.cend(); ++it)
            values.insert(it.key(), cssColor(it.value()));
        skin.styleSheet = checkSheetPictures(expandSheet(sheet, int(sheetStart + 1), values, origin),
                                             int(sheetStart + 1), origin);
    }
    return skin;
}

TSkin LoadSkinFile(const QString &fileName)
{
    // Only a plain file is read: a named pipe would block the program until
    // something wrote to it, and a device may never end. It is looked at
    // before it is opened, and opened without waiting in case it changed.
    const QByteArray encoded = QFile::encodeName(fileName);
    if (const QString kind = NotAPlainFile(fileName); !kind.isEmpty())
        throw broken(fileName, S("is %1, not a skin file.").arg(kind));
    struct stat status;
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw broken(fileName, S("cannot be read: %1.").arg(qt_error_string(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw broken(fileName, S("cannot be read: %1.").arg(file.errorString()));
    }
    if (::fstat(fd, &status) != 0)
        throw broken(fileName, S("cannot be read: %1.").arg(qt_error_string(errno)));
    if (!S_ISREG(status.st_mode))
        throw broken(fileName, S("is not a plain file, so it is no skin file."));
    if (status.st_size > MaxSkinSize)
        throw broken(fileName, S("is not a skin: it is far too large."));
    const QByteArray content = file.read(MaxSkinSize + 1);
    if (content.size() > MaxSkinSize)
        throw broken(fileName, S("is not a skin: it is far too large."));
    return ParseSkin(content, fileName);
}

TSkinEngine &TSkinEngine::instance()
{
    static TSkinEngine engine;
    return engine;
}

void TSkinEngine::applyPlain()
{
    m_skin = TSkin{};
    if (!qApp)
        return;
    // The sheet goes first: while one is set, a new style is wrapped in it.
    qApp->setStyleSheet(QString());
    UseProgramStyle();
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TSkinEngine::apply(const TSkin &skin)
{
    if (!qApp)
        return;
    // The sheet goes first: while one is set, a new style is wrapped in it.
    qApp->setStyleSheet(QString());
    UseSkinStyle(skin.look);
    QApplication::setPalette(skin.palette);
    if (!skin.styleSheet.trimmed().isEmpty())
        applySheet(skin.styleSheet);
    m_skin = skin;
}

void TSkinEngine::applySheet(const QString &sheet)
{
    // Qt reports a sheet it cannot parse only as a warning, the first time a
    // widget is polished with it: polish a probe widget while listening.
    g_sheetParseFailed = false;
    g_previousHandler = qInstallMessageHandler(catchSheetWarnings);
    qApp->setStyleSheet(sheet);
    {
        QWidget probe;
        probe.ensurePolished();
    }
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    if (g_sheetParseFailed)
        throw broken(m_file, S("has a style sheet that cannot be read."));
}

TSkinEngine::Result TSkinEngine::setSkinFile(const QString &fileName)
{
    m_file = fileName;
    m_error.clear();
    if (fileName.isEmpty()) {
        applyPlain();
        Q_EMIT skinChanged();
        return NoSkin;
    }
    Result result = Applied;
    if (!QFileInfo::exists(fileName)) {
        m_error = S("The skin file \"%1\" cannot be found.").arg(fileName);
        applyPlain();
        result = Missing;
    } else {
        try {
            apply(LoadSkinFile(fileName));
        } catch (const KError &error) {
            m_error = S("The skin file %1").arg(error.message());
            applyPlain();
            result = Broken;
        }
    }
    Q_EMIT skinChanged();
    return result;
}

SkinSideBarColors SkinSideBarGradient()
{
    const TSkin &skin = SkinEngine().skin();
    if (!skin.sideBarBegin.isValid())
        return {QColor(0, 0, 128), QColor(0, 0, 0)};
    return {skin.sideBarBegin, skin.sideBarEnd.isValid() ? skin.sideBarEnd : skin.sideBarBegin};
}

TSkinEngine::Result ApplySkinFile(const QString &fileName, bool reportMissing)
{
    const TSkinEngine::Result result = SkinEngine().setSkinFile(fileName);
    if (result == TSkinEngine::Broken || (result == TSkinEngine::Missing && reportMissing))
        ShowMessageBox(SkinEngine().error() + S("\r\n\r\nKestrix goes on with its plain look."), S("Skins"),
                       mb::OK | mb::ICONWARNING);
    return result;
}

#include "batch/commandline.h"

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Reads one argument starting at `pos` (which is not a blank) and leaves
// `pos` on the character after it.
QString ReadArgument(const QString &text, qsizetype &pos)
{
    QString arg;
    const qsizetype n = text.size();
    // quotes counts the double quotes of the current run, the opening one of
    // a quoted part included: 0 outside quotes, 1 inside.
    int quotes = 0;
    qsizetype backslashes = 0;
    while (pos < n) {
        const QChar c = text.at(pos);
        if (IsBlank(c) && quotes == 0)
            break;
        if (c == u'\\') {
            arg += c;
            ++backslashes;
            ++pos;
            continue;
        }
        if (c == u'"') {
            if (backslashes % 2 == 0) {
                // Even run: half of it stays, the quote is a delimiter.
                arg.chop(backslashes / 2);
                ++quotes;
            } else {
                // Odd run: half of it stays, the quote is literal.
                arg.chop(backslashes / 2 + 1);
                arg += u'"';
            }
            backslashes = 0;
            ++pos;
            // Further quotes of the same run: every third one is literal.
            while (pos < n && text.at(pos) == u'"') {
                if (++quotes == 3) {
                    arg += u'"';
                    quotes = 0;
                }
                ++pos;
            }
            if (quotes == 2)
                quotes = 0;
            continue;
        }
        arg += c;
        backslashes = 0;
        ++pos;
    }
    return arg;
}

void SkipBlanks(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && IsBlank(text.at(pos)))
        ++pos;
}

} // namespace

QStringList SplitArguments(const QString &text)
{
    QStringList args;
    qsizetype pos = 0;
    SkipBlanks(text, pos);
    while (pos < text.size()) {
        args << ReadArgument(text, pos);
        SkipBlanks(text, pos);
    }
    return args;
}

QStringList SplitCommandLine(const QString &commandLine)
{
    qsizetype pos = 0;
    SkipBlanks(commandLine, pos);
    if (pos >= commandLine.size())
        return {};
    QString program;
    if (commandLine.at(pos) == u'"') {
        const qsizetype close = commandLine.indexOf(u'"', pos + 1);
        const qsizetype end = close < 0 ? commandLine.size() : close;
        program = commandLine.mid(pos + 1, end - pos - 1);
        pos = close < 0 ? commandLine.size() : close + 1;
    } else {
        const qsizetype start = pos;
        while (pos < commandLine.size() && !IsBlank(commandLine.at(pos)))
            ++pos;
        program = commandLine.mid(start, pos - start);
    }
    QStringList args{program};
    // Whatever follows the program's closing quote up to the next blank is
    // the start of the first argument, as CommandLineToArgvW has it.
    args += SplitArguments(commandLine.mid(pos));
    return args;
}

QString QuoteArgument(const QString &argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += u'"';
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // n backslashes before a literal quote become 2n+1.
            quoted += QString(backslashes * 2 + 1, u'\\');
            quoted += u'"';
        } else {
            quoted += QString(backslashes, u'\\');
            quoted += c;
        }
        backslashes = 0;
    }
    // The closing quote must stay a delimiter.
    quoted += QString(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

QString QuoteProgram(const QString &program)
{
    bool needsQuotes = program.isEmpty();
    for (const QChar c : program)
        needsQuotes = needsQuotes || IsBlank(c) || c == u'"';
    return needsQuotes ? u'"' + program + u'"' : program;
}

QString BuildCommandLine(const QString &program, const QStringList &arguments)
{
    QString line = QuoteProgram(program);
    for (const QString &arg : arguments)
        line += u' ' + QuoteArgument(arg);
    return line;
}

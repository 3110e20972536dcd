/*
 * Parses desktop entry files and turns their Exec line into a command. load reads the [Desktop
 * Entry] group line by line, unescapes the values and splits Exec with splitExec. command then
 * expands the field codes in those arguments for one list of files, so a single loaded entry can
 * build commands for many file lists.
 */
#include "platform/desktop/desktop_entry.h"

#include <QFile>
#include <QUrl>

namespace {

// The string escapes of desktop-entry values: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is copied as is.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case 's':
                out.append(QLatin1Char(' '));
                break;
            case 'n':
                out.append(QLatin1Char('\n'));
                break;
            case 't':
                out.append(QLatin1Char('\t'));
                break;
            case 'r':
                out.append(QLatin1Char('\r'));
                break;
            case '\\':
                out.append(QLatin1Char('\\'));
                break;
            default:
                // Unknown escapes keep both characters: \x stays \x.
                out.append(c);
                out.append(next);
        }
    }
    return out;
}

// True when the argument embeds a file code anywhere, as in --file=%f; command uses it so the
// files are not also appended at the end.
bool isFileCode(const QString& arg) {
    return arg.contains(QLatin1String("%f")) || arg.contains(QLatin1String("%F")) ||
           arg.contains(QLatin1String("%u")) || arg.contains(QLatin1String("%U"));
}

}  // namespace

QStringList DesktopEntry::splitExec(const QString& exec) {
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes, spaces do not split. A backslash is an escape only before ", `, $ or \;
        // any other backslash is kept literally.
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current.append(exec[++i]);
            } else {
                current.append(c);
            }
            continue;
        }
        // Runs of spaces or tabs yield no empty arguments, because an argument is appended only
        // when inArg is set.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArg) args.append(current);
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            // inArg is set at the opening quote, so an empty "" still produces an empty argument.
            quoted = true;
            inArg = true;
        } else {
            current.append(c);
            inArg = true;
        }
    }
    // An unclosed quote still ends the last argument at the end of the string.
    if (inArg) args.append(current);
    return args;
}

std::optional<DesktopEntry> DesktopEntry::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Splits on \n only; the trimmed() below also removes a trailing \r.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    DesktopEntry entry;
    entry.path = path;
    bool inGroup = false;
    QString type;
    QString exec;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the Desktop Entry group, and keys outside it, including
            // those before the first header, are ignored.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' or with an empty key (eq is 0) are skipped.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        // A repeated key keeps its last value. Localized keys such as Name[de] do not match any
        // name here and are ignored.
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
    }
    if (type != QLatin1String("Application") || exec.isEmpty()) return std::nullopt;
    entry.exec = splitExec(exec);
    // An Exec of only spaces splits into no arguments and is rejected.
    if (entry.exec.isEmpty()) return std::nullopt;
    return entry;
}

QStringList DesktopEntry::command(const QStringList& files) const {
    QStringList urls;
    // URLs are built once for all files; %u takes the first of them and %U takes them all.
    for (const QString& f : files) urls.append(QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded));
    QStringList out;
    bool usedFiles = false;
    for (const QString& arg : exec) {
        // %F and %U expand only when they are a whole argument, giving one argument per file; with
        // no files they add nothing.
        if (arg == QLatin1String("%F") || arg == QLatin1String("%U")) {
            out.append(arg == QLatin1String("%F") ? files : urls);
            usedFiles = true;
            continue;
        }
        if (arg == QLatin1String("%i")) {
            // %i becomes two arguments, --icon and the icon, or nothing when Icon is empty.
            if (!icon.isEmpty()) out << QStringLiteral("--icon") << icon;
            continue;
        }
        // Noted before expansion, so an embedded %f still stops the files being appended at the
        // end, even when files is empty.
        usedFiles = usedFiles || isFileCode(arg);
        QString expanded;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != QLatin1Char('%') || i + 1 >= arg.size()) {
                expanded.append(arg[i]);
                continue;
            }
            const QChar code = arg[++i];
            switch (code.unicode()) {
                case '%':
                    expanded.append(QLatin1Char('%'));
                    break;
                case 'f':
                case 'F':
                    // files.value(0) is empty when there are no files, so a lone %f then expands
                    // to nothing and is left out below.
                    expanded.append(files.value(0));
                    break;
                case 'u':
                case 'U':
                    expanded.append(urls.value(0));
                    break;
                case 'c':
                    expanded.append(name);
                    break;
                case 'k':
                    expanded.append(path);
                    break;
                default:
                    break;  // deprecated or unknown codes expand to nothing
            }
        }
        // An argument made only of codes that expand to nothing is left out.
        if (!expanded.isEmpty() || arg.isEmpty()) out.append(expanded);
    }
    // When there is no file code, all files go at the end: Exec "viewer --new" with a.jpg gives
    // viewer --new a.jpg.
    if (!usedFiles) out.append(files);
    return out;
}

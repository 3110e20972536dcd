/*
 * Handles the file side of the Lightroom hand-off: choosing which paths an inbox may carry,
 * writing the inbox, and reading the plugin's acknowledgement. selectEntries and hasWindowsName
 * decide what Lightroom on Windows could name and tell apart. writeInbox writes the kept entries
 * under a fresh request id. readAck accepts only an acknowledgement whose first line carries that
 * id, and deletes it once matched. The inbox, its temporary file and the acknowledgement all live
 * in the folder that holds the analysis settings file.
 */
#include "commands/lightroom_inbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "commands/file_transfer.h"
#include "settings/analysis_store.h"
#include "settings/atomic_file.h"

namespace LightroomHandoff {

namespace {

// Every path below is built on the settings file's folder, so it moves with
// AnalysisStore::configPath.
QString dataFolder() {
    return QFileInfo(AnalysisStore::configPath()).absolutePath();
}

// Control characters such as tab and line feed would break the inbox, whose fields are
// tab-separated and whose entries are one per line; the replacement character and the empty path
// are refused too.
bool isWritablePath(const QString& path) {
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter) return false;
    return !path.isEmpty();
}

// The path as Windows compares it: letter case does not count.
QString windowsKey(const QString& path) {
    // Upper-cases one code point at a time over UCS-4, so characters outside the BMP are mapped
    // whole; for example, a.JPG and A.jpg give the same key.
    QString key;
    key.reserve(path.size());
    for (const char32_t c : path.toUcs4()) {
        const char32_t upper = QChar::toUpper(c);
        key += QString::fromUcs4(&upper, 1);
    }
    return key;
}

// Any label other than these five becomes empty, and inboxText then writes an empty label field.
QString allowedLabel(const QString& label) {
    static const QSet<QString> labels{QStringLiteral("red"), QStringLiteral("yellow"),
                                      QStringLiteral("green"), QStringLiteral("blue"),
                                      QStringLiteral("purple")};
    return labels.contains(label) ? label : QString();
}

// Trims only spaces and tabs; any other whitespace stays part of the text.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

}  // namespace

// Each component is checked on its own, and empty components from repeated or leading slashes are
// skipped. A component fails on a code below 0x20, on any of \:*?"<>|, on a trailing dot or space,
// or on a device name with or without an extension, such as NUL or aux.txt.
bool hasWindowsName(const QString& path) {
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QString reserved = QStringLiteral("\\:*?\"<>|");
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        for (const QChar c : name)
            if (c.unicode() < 0x20 || reserved.contains(c)) return false;
        if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) return false;
        if (device.match(name).hasMatch()) return false;
    }
    return true;
}

// Reachable means every component of the data folder passes hasWindowsName.
bool inboxReachable() {
    return hasWindowsName(dataFolder());
}

QString dataFolderUnreachableText() {
    return QStringLiteral("O Lightroom, no Windows, não alcança a pasta de dados do Vantelio (") +
           visiblePath(dataFolder()) +
           QStringLiteral(
               "): o caminho tem um nome que o Windows não aceita, e o plugin não recebe a lista.");
}

QString inboxPath() {
    return dataFolder() + QStringLiteral("/lightroom-inbox.txt");
}

QString temporaryInboxPath() {
    return inboxPath() + QStringLiteral(".tmp");
}

QString ackPath() {
    return dataFolder() + QStringLiteral("/lightroom-ack.txt");
}

InboxSelection selectEntries(const std::vector<InboxEntry>& entries) {
    // Each distinct path once, in entry order; one the inbox cannot carry is marked.
    struct Distinct {
        InboxEntry entry;
        bool writable = true;
    };
    std::vector<Distinct> distinct;
    QSet<QString> seen;
    for (const InboxEntry& entry : entries) {
        // Empty paths are dropped silently rather than left out.
        if (entry.path.isEmpty()) continue;
        const bool writable = isWritablePath(entry.path);
        // Writable paths are normalised with cleanPath before deduplication, so /a/./b.jpg and
        // /a/b.jpg count once; unwritable ones are compared raw.
        const QString path = writable ? QDir::cleanPath(entry.path) : entry.path;
        // A repeated path keeps the first entry and its marks.
        if (seen.contains(path)) continue;
        seen.insert(path);
        InboxEntry clean = entry;
        clean.path = path;
        distinct.push_back({std::move(clean), writable});
    }
    // How many distinct paths share each Windows path.
    QHash<QString, int> sharing;
    // Only nameable paths are counted. Two paths differing only in case, such as a.jpg and A.JPG,
    // give a count of 2, so both are left out rather than only the second.
    for (const Distinct& d : distinct)
        if (d.writable && hasWindowsName(d.entry.path)) ++sharing[windowsKey(d.entry.path)];
    InboxSelection selection;
    for (Distinct& d : distinct) {
        if (!d.writable || !hasWindowsName(d.entry.path) || sharing.value(windowsKey(d.entry.path)) > 1)
            selection.leftOut.append(d.entry.path);
        else
            selection.kept.push_back(std::move(d.entry));
    }
    return selection;
}

std::vector<InboxEntry> keptEntries(const std::vector<InboxEntry>& entries) {
    return selectEntries(entries).kept;
}

QString visiblePath(const QString& path) {
    QString shown;
    shown.reserve(path.size());
    for (const QChar c : path) {
        // The mapping keeps every path on one line when it is shown in a status.
        if (c.unicode() < 0x20)
            shown += QChar(char16_t(0x2400 + c.unicode()));  // ␀ … ␟: ␊ for a line feed
        else if (c.unicode() == 0x7F)
            shown += QChar(char16_t(0x2421));
        else if (c.category() == QChar::Other_Control)
            shown += QChar::ReplacementCharacter;
        else
            shown += c;
    }
    return shown;
}

QString leftOutText(const QStringList& leftOut) {
    if (leftOut.isEmpty()) return {};
    // At most three paths are named; for example, five left-out paths name three and end with the
    // count of the other 2.
    constexpr qsizetype shown = 3;
    QStringList named;
    for (const QString& path : leftOut.mid(0, shown)) named.append(visiblePath(path));
    QString text = QStringLiteral("Ficaram fora do envio ") + QString::number(leftOut.size()) +
                   QStringLiteral(
                       " arquivo(s) cujo caminho o Lightroom, no Windows, confunde com outro ou "
                       "não aceita: ") +
                   named.join(QStringLiteral(", "));
    if (leftOut.size() > shown) text += QStringLiteral(" e mais ") + QString::number(leftOut.size() - shown);
    return text + QLatin1Char('.');
}

// The header line and request id come first, then one tab-separated line per entry: path, rating
// clamped to 0..5, flag (any value outside -1..1 becomes 0), and a checked label. For example,
// rating 7 and flag 3 are written as 5 and 0. The lines are joined with no final newline.
QByteArray inboxText(const QString& requestID, const std::vector<InboxEntry>& entries) {
    QStringList lines{QStringLiteral("VANTELIO-2"), requestID};
    for (const InboxEntry& e : entries) {
        const int flag = e.flag >= -1 && e.flag <= 1 ? e.flag : 0;
        lines << e.path + QLatin1Char('\t') + QString::number(std::clamp<std::int64_t>(e.rating, 0, 5)) +
                     QLatin1Char('\t') + QString::number(flag) + QLatin1Char('\t') + allowedLabel(e.label);
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

Transfer<QString> writeInbox(const std::vector<InboxEntry>& entries) {
    // The entries are filtered again here, so callers may pass lists that were never run through
    // selectEntries.
    const std::vector<InboxEntry> kept = keptEntries(entries);
    if (kept.empty()) return TransferError{QStringLiteral("Nenhuma foto para enviar.")};
    if (!inboxReachable()) return TransferError{dataFolderUnreachableText()};
    if (!QDir().mkpath(dataFolder()))
        return TransferError{QStringLiteral("Não foi possível criar a pasta ") + dataFolder() +
                             QLatin1Char('.')};
    const QString requestID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The old acknowledgement is removed before the new inbox appears, so readAck does not find a
    // file left by an earlier request.
    QFile::remove(ackPath());
    // The text goes to a temporary file that is then renamed over the inbox, so the inbox appears
    // only once it is complete. On a rename failure, errno is described before QFile::remove can
    // change it, and the temporary file is removed.
    if (const auto error = writeFileAtomically(temporaryInboxPath(), inboxText(requestID, kept)))
        return TransferError{*error};
    if (std::rename(QFile::encodeName(temporaryInboxPath()).constData(),
                    QFile::encodeName(inboxPath()).constData()) != 0) {
        const QString detail = FileTransfer::describeErrno(errno);
        QFile::remove(temporaryInboxPath());
        return TransferError{QStringLiteral("não foi possível gravar ") + inboxPath() + QStringLiteral(": ") +
                             detail};
    }
    // The request id is an upper-case UUID without braces, which readAck compares against the
    // acknowledgement's first line.
    return requestID;
}

std::optional<QString> readAck(const QString& requestID, const QString& appName) {
    QFile file(ackPath());
    // A missing or unreadable file, invalid UTF-8, fewer than two lines, or a different request id
    // all mean no answer yet; in each of those cases the file stays in place.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    file.close();
    if (decoder.hasError()) return std::nullopt;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines[0] != requestID) return std::nullopt;
    // Removed only once it matches this request, so a poll never deletes an answer meant for
    // another request.
    QFile::remove(ackPath());
    const QString result = trimSpacesAndTabs(lines[1]);
    // A result starting with ERRO reports the plugin's error; mid(5) skips that word and the one
    // character after it.
    if (result.startsWith(QLatin1String("ERRO")))
        return QStringLiteral("O Lightroom recebeu, mas deu erro: ") + trimSpacesAndTabs(result.mid(5));
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    qint64 count = 0;
    // Anything that is not a whole number, or that overflows qint64, counts as 0 and is reported
    // as photos not found.
    if (integer.match(result).hasMatch()) {
        bool ok = false;
        count = result.toLongLong(&ok);
        if (!ok) count = 0;
    }
    if (count == 0)
        return QStringLiteral(
            "O Lightroom recebeu a lista, mas não achou as fotos. Elas estão num disco que o Lightroom "
            "consegue abrir?");
    // The third line, when present, names the collection; otherwise a default name is used.
    const QString collection = lines.size() >= 3 ? lines[2] : QStringLiteral("Vantelio");
    return appName + QStringLiteral(": ") + QString::number(count) + QStringLiteral(" foto(s) na coleção ") +
           collection + QStringLiteral(", já selecionadas.");
}

}  // namespace LightroomHandoff

#pragma once

// The two text files between the application and its Lightroom Classic plugin.
//
// The inbox ("lightroom-inbox.txt", UTF-8, LF between lines, none after the
// last): "VANTELIO-2", the request id (an upper-case UUID), then one line per
// photo: path TAB rating TAB flag TAB label. The acknowledgement
// ("lightroom-ack.txt") written back by the plugin: the request id, the number
// of photos found or "ERRO" with a message, and optionally the collection.
// Both live in the application's data folder beside "AnalysisConfig.json".
//
// Main thread (small files); keeps no state between calls.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "commands/transfer_error.h"

namespace LightroomHandoff {

// One photo handed over. `rating` is clamped to 0…5 when written; a flag
// outside -1 (rejected), 0, 1 (picked) is written as 0 and a label outside
// "red" … "purple" as none.
struct InboxEntry {
    QString path;
    std::int64_t rating = 0;
    int flag = 0;
    QString label;

    bool operator==(const InboxEntry&) const = default;
};

QString inboxPath();
QString temporaryInboxPath();  // the inbox path + ".tmp"
QString ackPath();

// Whether every name of `path` can be written on Windows as it is: no
// character Windows reserves (\ : * ? " < > |, and the control characters
// below U+0020: a TAB, a line feed), no trailing dot or space (Windows drops
// them), no device name (CON, NUL, COM1…).
bool hasWindowsName(const QString& path);
// Whether Lightroom, under Wine, can reach the inbox and the acknowledgement
// through drive Z:: the data folder's path has a Windows name. When not, no
// inbox is written and the plugin is given no paths (it would read and write
// files elsewhere).
bool inboxReachable();
// The sentence that tells the data folder cannot be reached from Windows.
QString dataFolderUnreachableText();
// `path` with control characters shown as visible symbols (␊ for a line feed).
QString visiblePath(const QString& path);

// The inbox text for the entries as given (already filtered).
QByteArray inboxText(const QString& requestID, const std::vector<InboxEntry>& entries);

// The entries of a hand-off as Lightroom can take them. Paths are made
// standard; a path met before is dropped (the first one wins). A path the
// inbox cannot carry, holding a control character (TAB and LF among them) or
// a character that could not be decoded, is left out and listed in `leftOut`
// (in entry order), and so is a path Lightroom, on Windows (under Wine), would
// see as another file's path or could not name: see hasWindowsName, and every
// path of a group that differs only in letter case.
struct InboxSelection {
    std::vector<InboxEntry> kept;
    QStringList leftOut;
};
InboxSelection selectEntries(const std::vector<InboxEntry>& entries);
std::vector<InboxEntry> keptEntries(const std::vector<InboxEntry>& entries);  // selectEntries().kept

// The sentence that names the paths left out of a hand-off (the first three,
// shown with visiblePath, then how many more); empty when none was.
QString leftOutText(const QStringList& leftOut);

// Writes the inbox whole (a temporary file renamed over it) after deleting an
// old acknowledgement; returns the new request id. "Nenhuma foto para enviar."
// when no entry is kept, dataFolderUnreachableText() when the inbox is not
// reachable, and then no file is touched.
Transfer<QString> writeInbox(const std::vector<InboxEntry>& entries);

// The status text of the acknowledgement of `requestID`, which is then
// deleted; nothing while there is no acknowledgement for that request (an
// answer to another request is left in place). `appName` names Lightroom in
// the success text.
std::optional<QString> readAck(const QString& requestID, const QString& appName);

}  // namespace LightroomHandoff

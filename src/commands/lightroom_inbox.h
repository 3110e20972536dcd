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

// The inbox text for the entries as given (already filtered).
QByteArray inboxText(const QString& requestID, const std::vector<InboxEntry>& entries);

// The entries of a hand-off as Lightroom can take them. Paths are made
// standard; a path holding a control character (TAB and LF among them) or a
// character that could not be decoded is dropped, and so is a path met before
// (the first one wins). Lightroom runs on Windows (under Wine): a path it
// would see as another file's path, or could not name, is left out and listed
// in `leftOut` (in entry order): a name holding one of \ : * ? " < > |, a
// name ending in a dot or a space, a device name (CON, NUL, COM1…), and every
// path of a group that differs only in letter case.
struct InboxSelection {
    std::vector<InboxEntry> kept;
    QStringList leftOut;
};
InboxSelection selectEntries(const std::vector<InboxEntry>& entries);
std::vector<InboxEntry> keptEntries(const std::vector<InboxEntry>& entries);  // selectEntries().kept

// The sentence that names the paths left out of a hand-off (the first three,
// then how many more); empty when none was.
QString leftOutText(const QStringList& leftOut);

// Writes the inbox whole (a temporary file renamed over it) after deleting an
// old acknowledgement; returns the new request id. "Nenhuma foto para enviar."
// when no entry is kept, and then no file is touched.
Transfer<QString> writeInbox(const std::vector<InboxEntry>& entries);

// The status text of the acknowledgement of `requestID`, which is then
// deleted; nothing while there is no acknowledgement for that request (an
// answer to another request is left in place). `appName` names Lightroom in
// the success text.
std::optional<QString> readAck(const QString& requestID, const QString& appName);

}  // namespace LightroomHandoff

// The session file reader; whatever it accepts must write back and read back the same.

#include "library/session_store.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<SessionStore::Session> session = SessionStore::Session::decode(bytes);
    if (!session) return 0;
    // Re-encoding an accepted session must decode again with the same folder, version and marks
    // and the same number of files. The files themselves are compared only by count.
    const std::optional<SessionStore::Session> again = SessionStore::Session::decode(session->encode());
    if (!again || again->folder != session->folder || again->version != session->version ||
        again->marks != session->marks || again->files.size() != session->files.size())
        __builtin_trap();
    (void)SessionStore::absoluteMarks(*session, QUrl::fromLocalFile(QStringLiteral("/fotos/evento")));
    return 0;
}

/*
 * Carries out one export run on the worker thread. For each requested photo runExport builds a
 * group of files (the photo, its RAW companions when asked, then the sidecars of those) and a
 * GroupExport gives them one suffix and places each through FileTransfer, renaming what it already
 * placed when another program takes a name. Handled sets record the files met, by path and by
 * device and inode, so a file reached twice is exported once. The target folder is opened once and
 * its taken names are shared by every group; progress is reported after each photo and
 * cancellation is checked before each.
 */
#include "commands/export_run.h"

#include <sys/stat.h>
#include <QFile>
#include <QSet>
#include <memory>
#include <optional>

#include "commands/export_names.h"
#include "commands/file_transfer.h"
#include "commands/raw_companions.h"

using FileTransfer::Placed;
using FileTransfer::TargetFolder;

namespace {

// Races with another program writing into the target are retried this often.
constexpr int maxNameRaces = 10;

// The identity of a file: device and inode of the entry itself; none when it
// is gone.
std::optional<QByteArray> fileKey(const QByteArray& path) {
    struct stat st {};
    // lstat identifies a symbolic link itself, not the file it points to.
    if (::lstat(path.constData(), &st) != 0) return std::nullopt;
    return QByteArray::number(static_cast<quint64>(st.st_dev)) + ':' +
           QByteArray::number(static_cast<quint64>(st.st_ino));
}

// The files met in one run, by path and by identity (a file moved away is
// still known by its path; one reached under two spellings, by its identity).
class Handled {
  public:
    bool contains(const QByteArray& path) const {
        // The "path:" prefix keeps path keys apart from device:inode keys; the path check needs no
        // lstat, so a file moved away is still found.
        if (m_keys.contains("path:" + path)) return true;
        const std::optional<QByteArray> key = fileKey(path);
        return key && m_keys.contains(*key);
    }
    void insert(const QByteArray& path) {
        m_keys.insert("path:" + path);
        // A file that no longer exists is recorded by its path alone.
        if (const std::optional<QByteArray> key = fileKey(path)) m_keys.insert(*key);
    }

  private:
    QSet<QByteArray> m_keys;
};

bool isRegular(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    // "a.jpg" gives ".", "/a.jpg" gives "/", and "/x/a.jpg" gives "/x".
    return slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QString displayName(const QByteArray& path) {
    return QFile::decodeName(LightroomHandoff::fileNameOf(path));
}

// One photo's files on their way into the target, sharing one suffix.
class GroupExport {
  public:
    GroupExport(TargetFolder& target, QSet<QString>& taken, ExportMode mode, ExportResult& result)
        : m_target(target), m_taken(taken), m_mode(mode), m_result(result) {}

    // Chooses the suffix for all `names`; false (and a failure) when none is free.
    bool chooseSuffix(const std::vector<QByteArray>& files) {
        // The names follow the order of `files`, so index i in transfer matches files[i].
        for (const QByteArray& f : files) m_names.push_back(LightroomHandoff::fileNameOf(f));
        const std::optional<int> n = ExportNames::freeSuffix(m_names, m_taken);
        if (!n) return false;
        m_suffix = *n;
        return true;
    }

    // Places the file with index `i` of the names; the destination, or none
    // with the failure recorded.
    std::optional<QByteArray> transfer(std::size_t i, const QByteArray& source) {
        // Up to maxNameRaces + 1 placements, eleven, before the group is given up.
        for (int race = 0; race <= maxNameRaces; ++race) {
            const QByteArray name = ExportNames::withSuffix(m_names[i], m_suffix);
            const FileTransfer::Placement placed = FileTransfer::place(source, m_target, name, m_mode);
            if (placed.outcome == Placed::done) {
                // The name joins the taken set so later groups of the run avoid it.
                m_taken.insert(FileTransfer::foldedName(name));
                m_placed.push_back(i);
                m_result.written.append(QFile::decodeName(placed.destination));
                return placed.destination;
            }
            if (placed.outcome == Placed::failed) {
                m_result.failures.append(displayName(source) + QStringLiteral(": ") + placed.error);
                return std::nullopt;
            }
            // Another program took the name meanwhile: a new suffix for the whole group.
            m_taken = m_target.names();
            // With no free suffix left the loop ends and the failure below names the file.
            if (!moveToFreeSuffix()) break;
        }
        m_result.failures.append(displayName(source) + QStringLiteral(": ") + ExportNames::noFreeName());
        return std::nullopt;
    }

  private:
    bool moveToFreeSuffix() {
        const std::optional<int> n = ExportNames::freeSuffix(m_names, m_taken);
        if (!n) return false;
        for (const std::size_t i : m_placed) {
            const QByteArray from = ExportNames::withSuffix(m_names[i], m_suffix);
            const QByteArray to = ExportNames::withSuffix(m_names[i], *n);
            // A file that cannot be renamed keeps its old suffix and its entry in written.
            if (!FileTransfer::renameWithin(m_target, from, to)) continue;
            m_taken.remove(FileTransfer::foldedName(from));
            m_taken.insert(FileTransfer::foldedName(to));
            const QString old = QFile::decodeName(m_target.path() + '/' + from);
            // The written list held the file under its old name; that entry is rewritten to the
            // new path.
            const qsizetype at = m_result.written.lastIndexOf(old);
            if (at >= 0) m_result.written[at] = QFile::decodeName(m_target.path() + '/' + to);
        }
        // The new suffix applies to the files still to come even when some renames failed.
        m_suffix = *n;
        return true;
    }

    TargetFolder& m_target;
    QSet<QString>& m_taken;
    ExportMode m_mode;
    ExportResult& m_result;
    std::vector<QByteArray> m_names;
    std::vector<std::size_t> m_placed;
    int m_suffix = 1;
};

// Whether the sidecar may leave: no RAW file of its name stays in the source
// folder apart from those this group delivered.
bool sidecarMayTravel(const QByteArray& sidecar, const Handled& delivered) {
    const QByteArray base = LightroomHandoff::baseNameOf(LightroomHandoff::fileNameOf(sidecar));
    for (const QByteArray& raw : LightroomHandoff::rawFilesNamed(folderOf(sidecar), base))
        if (fileKey(raw) && !delivered.contains(raw)) return false;
    return true;
}

}  // namespace

ExportResult runExport(const ExportRequest& request, const std::atomic<bool>* cancelled,
                       const std::function<void(qsizetype, qsizetype)>& progress) {
    ExportResult result;
    LightroomHandoff::forgetListings();
    QString folderError;
    const std::shared_ptr<TargetFolder> target =
        TargetFolder::open(QFile::encodeName(request.folder), &folderError);
    // Stale partials are removed before the names are listed, so they do not block names.
    if (target) FileTransfer::removeStalePartials(*target);
    QSet<QString> taken = target ? target->names() : QSet<QString>();
    Handled handled;
    const bool moving = request.mode == ExportMode::move;
    const qsizetype total = static_cast<qsizetype>(request.photos.size());
    qsizetype done = 0;
    for (const ExportPhoto& photo : request.photos) {
        // Cancellation is seen only between photos; the photos done so far stay in the result.
        if (cancelled && cancelled->load()) return result;
        const auto finishPhoto = [&] {
            ++done;
            if (progress) progress(done, total);
        };
        // A photo already met, as a repeated path or as another photo's companion, counts as done
        // but neither moves nor counts in result.photos.
        if (handled.contains(photo.path)) {
            finishPhoto();
            continue;
        }
        // Recorded before the target check, so a repeated path fails only once.
        handled.insert(photo.path);
        if (!target) {
            result.failures.append(displayName(photo.path) + QStringLiteral(": ") + folderError);
            finishPhoto();
            continue;
        }
        // Index 0 is the photo, then its companions; sidecars are appended after ownAndCompanions.
        std::vector<QByteArray> files{photo.path};
        if (request.includeRawPairs) {
            for (const QByteArray& raw : LightroomHandoff::rawCompanionFiles(photo.path)) {
                if (handled.contains(raw)) continue;
                handled.insert(raw);
                files.push_back(raw);
            }
        }
        const std::size_t ownAndCompanions = files.size();
        Handled sidecars;
        for (std::size_t i = 0; i < ownAndCompanions; ++i) {
            for (const QByteArray& sidecar : LightroomHandoff::sidecarFiles(files[i])) {
                // A sidecar shared by two files of the group is added once; those already handled
                // in the run are skipped.
                if (handled.contains(sidecar) || sidecars.contains(sidecar)) continue;
                // Sidecars enter the run's handled set only when they travel, so one left behind
                // can still go with a later photo.
                sidecars.insert(sidecar);
                files.push_back(sidecar);
            }
        }

        // Exporting into the photo's own folder is refused.
        const bool inPlace = target->holds(photo.path);
        GroupExport group(*target, taken, request.mode, result);
        if (inPlace || !group.chooseSuffix(files)) {
            const QString why = inPlace ? QStringLiteral("Escolha outra pasta, não a pasta original da foto.")
                                        : ExportNames::noFreeName();
            // A move stops at the photo; a copy names each file that stayed.
            for (std::size_t i = 0; i < (moving ? 1 : ownAndCompanions); ++i)
                result.failures.append(displayName(files[i]) + QStringLiteral(": ") + why);
            finishPhoto();
            continue;
        }
        Handled delivered;
        bool ownArrived = false;
        for (std::size_t i = 0; i < ownAndCompanions; ++i) {
            const bool own = i == 0;
            // A failed companion does not stop the others; a move stops when the photo itself
            // fails, so its companions stay beside it.
            if (!group.transfer(i, files[i])) {
                if (own && moving) break;  // the companions stay with the photo
                continue;
            }
            delivered.insert(files[i]);
            if (!own) continue;
            ownArrived = true;
            // Only the photo itself counts toward result.photos.
            ++result.photos;
            if (moving) result.moved.push_back(photo.id);
        }
        // Sidecars go only when the photo itself arrived.
        for (std::size_t i = ownAndCompanions; ownArrived && i < files.size(); ++i) {
            if (!sidecarMayTravel(files[i], delivered)) continue;
            // Marked handled even when it is not a regular file, so it is not tried again for a
            // later photo.
            handled.insert(files[i]);
            if (!isRegular(files[i])) {
                result.failures.append(displayName(files[i]) +
                                       QStringLiteral(": não é um arquivo comum; ficou na pasta de origem"));
                continue;
            }
            // A failed sidecar is recorded inside transfer; the photo still counts as done.
            group.transfer(i, files[i]);
        }
        finishPhoto();
    }
    return result;
}

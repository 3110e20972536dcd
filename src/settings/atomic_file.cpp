#include "settings/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// What went wrong, in pt-BR: told by the state of the folder and the file
// where it can be, else by the kind of error. The toolkit's own error text
// follows the process locale and is never shown.
QString failureDetail(const QString& path, QFileDevice::FileError error) {
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists()) return QStringLiteral("a pasta não existe");
    if (!folder.isDir()) return QStringLiteral("o caminho da pasta é um arquivo");
    if (!folder.isWritable()) return QStringLiteral("sem permissão para gravar na pasta");
    if (target.isDir()) return QStringLiteral("já existe uma pasta com esse nome");
    switch (error) {
        case QFileDevice::WriteError:
        case QFileDevice::ResourceError:
            return QStringLiteral("o disco está cheio ou recusou a gravação");
        case QFileDevice::RenameError:
            return QStringLiteral("não foi possível substituir o arquivo anterior");
        case QFileDevice::PermissionsError:
            return QStringLiteral("sem permissão para gravar o arquivo");
        default:
            return QStringLiteral("o sistema recusou a gravação");
    }
}

}  // namespace

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const auto failure = [&](const QString& detail) -> QString {
        return QStringLiteral("não foi possível gravar ") + QDir::toNativeSeparators(path) +
               QStringLiteral(": ") + detail;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failure(failureDetail(path, file.error()));
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString detail = file.error() != QFileDevice::NoError ? failureDetail(path, file.error())
                                                                    : QStringLiteral("gravação incompleta");
        file.cancelWriting();
        return failure(detail);
    }
    if (!file.commit()) return failure(failureDetail(path, file.error()));
    return std::nullopt;
}

#include "settings/atomic_file.h"

#include <QDir>
#include <QSaveFile>

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const auto failure = [&](const QString& detail) -> QString {
        return QStringLiteral("não foi possível gravar ") + QDir::toNativeSeparators(path) +
               QStringLiteral(": ") + detail;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failure(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString detail =
            file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("gravação incompleta");
        file.cancelWriting();
        return failure(detail);
    }
    if (!file.commit()) return failure(file.errorString());
    return std::nullopt;
}

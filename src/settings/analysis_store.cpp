#include "settings/analysis_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <cmath>

#include "settings/atomic_file.h"
#include "settings/data_folder.h"
#include "settings/settings_json.h"

// The seed file is compiled into this static library; make sure its
// registration is linked in and run before the first lookup.
static void ensureSeedResource() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

namespace {

struct Snapshot {
    std::mutex lock;
    AnalysisSettings current = AnalysisSettings::defaults();
    std::optional<QString> lastError;
    bool configIsBroken = false;
};

Snapshot& snapshot() {
    static Snapshot value;
    return value;
}

}  // namespace

std::mutex& AnalysisStore::settingsLock() {
    return snapshot().lock;
}

AnalysisSettings& AnalysisStore::currentSettingsUnlocked() {
    return snapshot().current;
}

AnalysisStore::AnalysisStore() : m_settings(currentSettingsCopy()) {}

AnalysisStore& AnalysisStore::shared() {
    static AnalysisStore* const instance = new AnalysisStore();  // never released
    return *instance;
}

void AnalysisStore::setSettings(const AnalysisSettings& settings) {
    if (m_settings == settings) {
        m_settings = settings;  // equal: stored without notifying
        return;
    }
    m_settings = settings;
    Q_EMIT settingsChanged();
}

AnalysisSettings AnalysisStore::currentSettingsCopy() {
    std::lock_guard<std::mutex> lock(settingsLock());
    return snapshot().current;
}

std::optional<QString> AnalysisStore::lastError() {
    std::lock_guard<std::mutex> lock(settingsLock());
    return snapshot().lastError;
}

bool AnalysisStore::configIsBroken() {
    std::lock_guard<std::mutex> lock(settingsLock());
    return snapshot().configIsBroken;
}

void AnalysisStore::apply(const AnalysisSettings& settings, const std::optional<QString>& errorText,
                          bool broken) {
    {
        std::lock_guard<std::mutex> lock(settingsLock());
        Snapshot& s = snapshot();
        s.current = settings;
        s.lastError = errorText;
        s.configIsBroken = broken;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // The hand-off publishes the snapshot as it is when it runs, so a late
    // hand-off never takes the store back to an older value.
    QMetaObject::invokeMethod(
        app, [] { AnalysisStore::shared().publish(); }, Qt::QueuedConnection);
}

void AnalysisStore::publish() {
    setSettings(currentSettingsCopy());
    Q_EMIT applied();
}

// ---- configuration file ----

namespace {

const QString kSeedResource = QStringLiteral(":/AnalysisConfig.json");

// The file holds a few kilobytes, more with many eye lessons; past this it is not read at all.
constexpr qint64 kMaxConfigFileBytes = qint64{16} * 1024 * 1024;

QString describeFileError(const QString& what, const QString& path, const QString& detail) {
    return what + QStringLiteral(" ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") + detail;
}

std::optional<QString> writeBytes(const QString& path, const QByteArray& bytes) {
    return writeFileAtomically(path, bytes);
}

std::optional<QString> makeFolder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return describeFileError(QStringLiteral("não foi possível criar a pasta"), folder,
                                 QStringLiteral("sem permissão ou caminho inválido"));
    return std::nullopt;
}

// Older releases shipped looser duplicate thresholds; move files still holding
// them to the current ones. Returns whether anything changed.
bool migrateDuplicateThresholds(AnalysisSettings& settings) {
    bool changed = false;
    if (std::fabs(settings.duplicate.sceneDistance - 0.55) < 0.0001) {
        settings.duplicate.sceneDistance = 0.22;
        changed = true;
    }
    if (std::fabs(settings.duplicate.identicalDistance - 0.24) < 0.0001) {
        settings.duplicate.identicalDistance = 0.12;
        changed = true;
    }
    return changed;
}

// Files written before the focus measure changed scale hold the sharpness cap
// and the landmark-trust floor of the old scale; carry each still at its old
// default to the same place on the current one. Returns whether anything changed.
bool migrateFocusScale(AnalysisSettings& settings) {
    const FocusSettings current = AnalysisSettings::defaults().focus;
    bool changed = false;
    if (std::fabs(settings.focus.scoreCap - 400) < 0.0001) {
        settings.focus.scoreCap = current.scoreCap;
        changed = true;
    }
    if (std::fabs(settings.focus.landmarksReliableScore - 110) < 0.0001) {
        settings.focus.landmarksReliableScore = current.landmarksReliableScore;
        changed = true;
    }
    return changed;
}

}  // namespace

QString AnalysisStore::configPath() {
    return DataFolder::path() + QStringLiteral("/AnalysisConfig.json");
}

void AnalysisStore::reload() {
    const QString path = configPath();
    std::optional<QString> failure;
    AnalysisSettings settings;

    [&] {
        if ((failure = makeFolder(path))) return;
        if (!QFileInfo::exists(path)) {
            ensureSeedResource();
            QFile seed(kSeedResource);
            if (seed.open(QIODevice::ReadOnly)) {
                // Copied byte for byte, through an atomic write so the copy is
                // an ordinary writable file.
                if ((failure = writeBytes(path, seed.readAll()))) return;
            } else if ((failure = write(AnalysisSettings::defaults()))) {
                return;
            }
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            failure = describeFileError(QStringLiteral("não foi possível ler"), path, file.errorString());
            return;
        }
        if (file.size() > kMaxConfigFileBytes) {
            failure = describeFileError(QStringLiteral("não foi possível ler"), path,
                                        QStringLiteral("o arquivo passa de 16 MB"));
            return;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            failure = describeFileError(QStringLiteral("não foi possível ler"), path, file.errorString());
            return;
        }
        QString decodeError;
        std::optional<AnalysisSettings> decoded = SettingsJson::decodeFile(bytes, &decodeError);
        if (!decoded) {
            failure = decodeError;
            return;
        }
        settings = std::move(*decoded);
    }();

    if (failure) {
        // The file is left as it is; it counts as broken only when it exists.
        apply(AnalysisSettings::defaults(), failure, QFileInfo::exists(path));
        return;
    }
    const bool migratedDuplicates = migrateDuplicateThresholds(settings);
    if (migrateFocusScale(settings) || migratedDuplicates) {
        // A failed rewrite keeps the migrated values in effect (they are what the
        // file means) and reports the write failure; the file is not broken.
        apply(settings, write(settings), false);
        return;
    }
    apply(settings, std::nullopt, false);
}

std::optional<QString> AnalysisStore::write(const AnalysisSettings& settings) {
    const QString path = configPath();
    if (std::optional<QString> failure = makeFolder(path)) return failure;
    QString encodeError;
    const std::optional<QByteArray> bytes = SettingsJson::encodeFile(settings, &encodeError);
    if (!bytes) return encodeError;
    return writeBytes(path, *bytes);
}

std::optional<QString> AnalysisStore::save(const AnalysisSettings& settings, AnalysisStore& store) {
    std::optional<QString> message;
    if (configIsBroken()) {
        message = configErrorMessage();
    } else {
        const std::optional<QString> failure = write(settings);
        apply(settings, failure, false);
        if (failure) message = writeErrorMessage();
    }
    store.setSettings(currentSettingsCopy());
    return message;
}

std::optional<QString> AnalysisStore::restoreDefaults() {
    AnalysisSettings fresh = AnalysisSettings::defaults();
    if (configIsBroken()) {
        if (!setAsideBrokenFile())
            return QStringLiteral(
                "Não foi possível guardar uma cópia do arquivo com erro, então os valores originais não "
                "foram "
                "restaurados e o arquivo AnalysisConfig.json ficou como estava. Corrija o arquivo e clique "
                "em "
                "Recarregar, ou libere espaço e permissão na pasta e tente de novo.");
    } else {
        std::lock_guard<std::mutex> lock(settingsLock());
        const ClosedEyesSettings& current = snapshot().current.closedEyes;
        fresh.closedEyes.useLearnedThreshold = current.useLearnedThreshold;
        fresh.closedEyes.learnedClosedEAR = current.learnedClosedEAR;
        fresh.closedEyes.lessons = current.lessons;
        fresh.closedEyes.overrides = current.overrides;
    }
    const std::optional<QString> failure = write(fresh);
    apply(fresh, failure, false);
    return failure ? writeErrorMessage() : std::nullopt;
}

bool AnalysisStore::setAsideBrokenFile() {
    const QString path = configPath();
    if (!QFileInfo::exists(path)) return true;  // nothing left to protect
    const QString folder = QFileInfo(path).absolutePath();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString stem = folder + QStringLiteral("/AnalysisConfig com erro ") + stamp;
    // QFile::copy never replaces an existing file; a taken name gets a number.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString target =
            attempt == 1 ? stem + QStringLiteral(".json") : stem + QStringLiteral(" (%1).json").arg(attempt);
        if (QFileInfo::exists(target)) continue;
        if (QFile::copy(path, target)) return true;
        if (!QFileInfo::exists(target)) return false;  // not a name clash: give up
    }
    return false;
}

std::optional<QString> AnalysisStore::configErrorMessage() {
    std::optional<QString> error;
    {
        std::lock_guard<std::mutex> lock(settingsLock());
        if (!snapshot().configIsBroken) return std::nullopt;
        error = snapshot().lastError;
    }
    QString text =
        QStringLiteral("O arquivo de configuração AnalysisConfig.json está com erro e não foi lido");
    if (error) text += QStringLiteral(" (") + *error + QStringLiteral(")");
    text += QStringLiteral(
        ". O Vantelio está usando os valores originais e não vai gravar por cima dele: nada do que você "
        "tinha foi "
        "perdido. Corrija o arquivo e clique em Recarregar, ou use Restaurar para começar de novo (o arquivo "
        "com "
        "erro fica guardado ao lado).");
    return text;
}

std::optional<QString> AnalysisStore::writeErrorMessage() {
    std::optional<QString> error;
    {
        std::lock_guard<std::mutex> lock(settingsLock());
        if (snapshot().configIsBroken || !snapshot().lastError) return std::nullopt;
        error = snapshot().lastError;
    }
    return QStringLiteral("Não foi possível gravar o arquivo de configuração AnalysisConfig.json (") +
           *error +
           QStringLiteral(
               "). Os valores em uso valem até o Vantelio fechar, mas não ficaram guardados no arquivo.");
}

std::optional<QString> AnalysisStore::fileNotice() {
    if (std::optional<QString> broken = configErrorMessage()) return broken;
    return writeErrorMessage();
}

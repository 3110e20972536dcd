/*
 * Drives a Lightroom hand-off across two threads. sendToLightroom gathers photos and settings on
 * the main thread. The file worker then builds and filters the inbox entries, installs the plugin
 * and writes the inbox. Back on the main thread, the worker's callback either starts the import
 * fallback at once, reports a failure, or calls send. send launches Lightroom and hands a shared
 * Wait to poll, which re-arms a single-shot timer until the acknowledgement arrives or the limit
 * passes, then falls back to the import. Once the worker's callback runs, each path whose
 * callbacks complete ends in finishSend or the failure branch, both of which clear isExporting and
 * emit sendFinished.
 */
#include "commands/lightroom_commands.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include "commands/file_reveal.h"
#include "commands/file_worker.h"
#include "commands/lightroom_lookup.h"
#include "commands/lightroom_plugin.h"
#include "commands/raw_companions.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "platform/desktop/application_launcher.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/process_table.h"
#include "settings/analysis_store.h"

using LightroomHandoff::InboxEntry;

namespace {

// Shared by send and openPhotosInLightroom for the case where no Lightroom app is found.
const QString notFoundText =
    QStringLiteral("Lightroom Classic não foi encontrado. Instale o app e clique de novo.");
// The QSettings flag that finishSend sets the first time ratings are sent; once it is stored, the
// ratings notice is not added again under this key.
const QString noticeKey = QStringLiteral("lightroomPlugin.v1_1.notified");

// The status text with the paths left out of the hand-off named after it.
QString withLeftOut(const QString& text, const QStringList& leftOut) {
    // With nothing left out the text is returned unchanged, so every caller can wrap its status
    // without checking the list.
    if (leftOut.isEmpty()) return text;
    return text + QLatin1Char(' ') + LightroomHandoff::leftOutText(leftOut);
}

}  // namespace

// The state of one acknowledgement wait. It is shared through a shared_ptr by the launch callback
// and every timer tick, so it lives as long as a poll is pending.
struct LightroomCommands::Wait {
    QString requestID;
    QStringList files;
    QString name;
    // Compared against clock, which starts in the launch callback rather than in send; send sets
    // it according to whether Lightroom was already running.
    qint64 limitMs = 0;
    QElapsedTimer clock;  // monotonic
    TextCallback done;
};

LightroomCommands::LightroomCommands(CommandServices services, QObject* parent)
    : QObject(parent), m_s(services) {}

std::vector<InboxEntry> LightroomCommands::buildEntries(const std::vector<Photo>& photos,
                                                        bool includeRawPairs, bool sendRatings) {
    std::vector<InboxEntry> entries;
    for (const Photo& photo : photos) {
        InboxEntry marks;
        // Without sendRatings the marks keep InboxEntry's defaults.
        if (sendRatings) {
            marks.rating = photo.rating;
            // Rejected wins over picked: a photo that is both picked and rejected gets -1, picked
            // alone gets 1, and neither gets 0.
            marks.flag = photo.isRejected ? -1 : (photo.isPicked ? 1 : 0);
            // A photo with no colour label gets an empty label string.
            marks.label = photo.colorLabel ? rawValue(*photo.colorLabel) : QString();
        }
        // The photo comes first and its RAW companions follow, each as its own entry with the same
        // marks. For example, one photo with one companion gives two entries with equal rating,
        // flag and label. Duplicates are removed later, in selectEntries.
        QStringList files{photo.path};
        if (includeRawPairs) files.append(LightroomHandoff::rawCompanions(photo.path));
        for (const QString& file : files) {
            InboxEntry entry = marks;
            entry.path = file;
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

void LightroomCommands::sendToLightroom(const std::optional<std::vector<QUuid>>& ids) {
    LibraryModel& model = m_s.model;
    // isExporting is the only guard against a second hand-off or an export running at the same
    // time.
    if (model.isExporting()) return;
    const std::vector<PhotoItem> items = model.transferItems(ids);
    // An empty selection ends here with a status and no worker job, so isExporting is never set.
    if (items.empty()) {
        model.setExportStatus(QStringLiteral("Nenhuma foto na pré-seleção para enviar ao Lightroom."));
        return;
    }
    // Only a send of the whole pre-selection with no picked photo asks whether to send the current
    // filter's photos; explicit ids skip the question.
    if (!ids && model.pickedCount() == 0) {
        const QString n = QString::number(items.size());
        Alert alert;
        alert.message = QStringLiteral("Nenhuma foto sinalizada");
        alert.informativeText =
            QStringLiteral("Enviar as ") + n + QStringLiteral(" foto(s) do filtro “") +
            title(model.filter()) +
            QStringLiteral("” para o Lightroom? Para mandar só as escolhidas, sinalize com P antes.");
        alert.firstButton = QStringLiteral("Enviar ") + n;
        alert.secondButton = QStringLiteral("Cancelar");
        // isExporting is checked again after the dialog, since another long command may have
        // started while it was open.
        if (!m_s.desktop.confirm(alert) || model.isExporting()) return;
    }
    // The settings are read once and copied into the job, so a change during the hand-off does not
    // affect it.
    const ExportSettings settings = AnalysisStore::read([](const AnalysisSettings& s) { return s.export_; });
    std::vector<Photo> photos;
    photos.reserve(items.size());
    // Photos are copied into plain values with local paths, so the worker job never touches the
    // model's items.
    for (const PhotoItem& p : items)
        photos.push_back(Photo{FileUrl::path(p.url), p.rating, p.isPicked, p.isRejected, p.colorLabel});
    // Set before the job is queued; the ending paths in the callback clear it again.
    model.setIsExporting(true);
    // The job's result, moved as a whole to the main thread; request carries either the inbox
    // request id or writeInbox's error.
    struct Prepared {
        QStringList files;              // the files the inbox names, for the import fallback
        QStringList leftOut;            // paths Lightroom could not tell apart or name
        bool inboxUnreachable = false;  // Windows cannot name the data folder: no inbox
        Transfer<QString> request = TransferError{};
    };
    m_s.worker.run(
        [photos = std::move(photos), settings] {
            Prepared prepared;
            const LightroomHandoff::InboxSelection selection = LightroomHandoff::selectEntries(
                buildEntries(photos, settings.includeRawPairs, settings.sendRatingsToLightroom));
            for (const InboxEntry& e : selection.kept) prepared.files.append(e.path);
            prepared.leftOut = selection.leftOut;
            // A failed install keeps whatever copy exists.
            if (LightroomHandoff::hasModulesHome()) (void)LightroomHandoff::installPlugin();
            // Recorded separately because writeInbox refuses an unreachable folder. The callback
            // tests this flag first, so that case goes to the import instead of only reporting
            // writeInbox's error.
            prepared.inboxUnreachable = !LightroomHandoff::inboxReachable();
            prepared.request = LightroomHandoff::writeInbox(selection.kept);
            return prepared;
        },
        [this, sentRatings = settings.sendRatingsToLightroom](std::optional<Prepared> prepared) {
            // The import needs files; an unreachable folder with nothing kept falls to the error
            // branch below, which shows writeInbox's error.
            if (prepared && prepared->inboxUnreachable && !prepared->files.isEmpty()) {
                // The plugin cannot get the list: Lightroom's import takes the files instead.
                openPhotosInLightroom(prepared->files, [this,
                                                        leftOut = prepared->leftOut](const QString& text) {
                    // The ratings flag is false here because the import path passes files only, so
                    // the first-time ratings notice is not shown.
                    finishSend(
                        withLeftOut(LightroomHandoff::dataFolderUnreachableText() + QLatin1Char(' ') + text,
                                    leftOut),
                        false);
                });
                return;
            }
            // An empty optional means the job threw. It gets the generic failure text with no
            // left-out list, since no list came back.
            if (!prepared || !prepared->request.ok()) {
                m_s.model.setIsExporting(false);
                m_s.model.setExportStatus(prepared ? withLeftOut(prepared->request.error(), prepared->leftOut)
                                                   : CommandServices::unexpectedFailure());
                Q_EMIT sendFinished();
                return;
            }
            // The request id ties the later acknowledgement to this inbox, and the files are kept
            // for the fallback if the plugin never answers.
            send(prepared->request.value(), prepared->files,
                 [this, sentRatings, leftOut = prepared->leftOut](const QString& text) {
                     finishSend(withLeftOut(text, leftOut), sentRatings);
                 });
        });
}

void LightroomCommands::finishSend(const QString& text, bool sentRatings) {
    m_s.model.setIsExporting(false);
    QString status = text;
    QSettings preferences;
    // The notice is added only on the first hand-off that sent ratings. The flag is stored before
    // the status is set, so later hand-offs never repeat it.
    if (sentRatings && !preferences.value(noticeKey, false).toBool()) {
        preferences.setValue(noticeKey, true);
        status += QStringLiteral(
            " Primeira vez com estrelas: se não aparecerem, reinicie o Lightroom (plugin atualizado).");
    }
    m_s.model.setExportStatus(status);
    Q_EMIT sendFinished();
}

void LightroomCommands::send(const QString& requestID, const QStringList& files, TextCallback done) {
    const std::optional<LightroomHandoff::LightroomApp> app = LightroomHandoff::lightroomURL();
    if (!app) {
        // Nobody will take this inbox now; a Lightroom installed later must not import it.
        QFile::remove(LightroomHandoff::inboxPath());
        done(notFoundText);
        return;
    }
    // Whether Lightroom is already running decides both the wording and the wait; with the default
    // Timing, that is 10000 ms when running and 90000 ms when it must start.
    const bool running = ProcessTable::anyRunning(app->processNames());
    m_s.model.setExportStatus(running ? QStringLiteral("Enviando para o ") + app->name + QStringLiteral("…")
                                      : QStringLiteral("Abrindo o ") + app->name +
                                            QStringLiteral("… (a primeira abertura demora)"));
    auto wait = std::make_shared<Wait>();
    wait->requestID = requestID;
    wait->files = files;
    wait->name = app->name;
    wait->limitMs = running ? m_timing.runningLimitMs : m_timing.openedLimitMs;
    wait->done = std::move(done);
    // The wait is timed from the launch callback, so the limit counts from when the launch has
    // answered.
    m_s.launcher.launch(app->command(), [this, wait](bool) {
        wait->clock.start();  // a failed open changes nothing: the plugin may still answer
        poll(wait);
    });
}

void LightroomCommands::poll(const std::shared_ptr<Wait>& wait) {
    // A matching acknowledgement ends the wait before the limit is checked, so an answer found on
    // the last tick still counts.
    if (const std::optional<QString> text = LightroomHandoff::readAck(wait->requestID, wait->name)) {
        wait->done(*text);
        return;
    }
    // Each tick re-arms a single-shot timer with this object as context, so pending ticks stop if
    // the commands are destroyed. With 500 ms ticks and a 10000 ms limit, the acknowledgement is
    // read about 20 times.
    if (wait->clock.elapsed() < wait->limitMs) {
        QTimer::singleShot(m_timing.pollIntervalMs, this, [this, wait] { poll(wait); });
        return;
    }
    // A missing inbox after the limit means something took it, so no import is started for a list
    // the plugin may already have imported.
    if (!QFileInfo::exists(LightroomHandoff::inboxPath())) {
        // Taken but not answered: the photos may or may not be in the collection.
        wait->done(QStringLiteral("O plugin Vantelio pegou a lista, mas não respondeu a tempo. Veja no ") +
                   wait->name + QStringLiteral(" se as fotos estão na coleção Vantelio (painel Coleções)."));
        return;
    }
    // The inbox is removed before the fallback, so a plugin that starts later cannot import the
    // same list as well.
    QFile::remove(LightroomHandoff::inboxPath());
    openPhotosInLightroom(wait->files, [done = wait->done](const QString& text) {
        done(QStringLiteral("O plugin Vantelio não respondeu. ") + text +
             QStringLiteral(
                 " Para da próxima vez entrar direto numa coleção: Arquivo → Gerenciador de Plug-ins → "
                 "Vantelio → Ativar e reinicie o Lightroom."));
    });
}

void LightroomCommands::openPhotosInLightroom(const QStringList& files, TextCallback done) {
    // uniqueFiles makes each file appear once on the command line; an empty result needs no launch
    // at all.
    const QStringList unique = LightroomHandoff::uniqueFiles(files);
    if (unique.isEmpty()) {
        done(QStringLiteral("Nenhuma foto para enviar."));
        return;
    }
    const std::optional<LightroomHandoff::LightroomApp> app = LightroomHandoff::lightroomURL();
    if (!app) {
        done(notFoundText);
        return;
    }
    const QString opened = app->name + QStringLiteral(" deve abrir o Importar com ") +
                           QString::number(unique.size()) +
                           QStringLiteral(" foto(s) marcada(s). Em cima escolha Add e clique Importar.");
    ApplicationLauncher& launcher = m_s.launcher;
    const QStringList alone = app->command();
    // The launch with the files is tried first. If it does not start, Lightroom is opened alone
    // and the user is told to import by hand, whatever that second launch reports. The launcher is
    // captured by reference and must outlive both callbacks.
    launcher.launch(app->command(unique), [&launcher, alone, opened, done](bool started) {
        if (started) {
            done(opened);
            return;
        }
        launcher.launch(alone, [done](bool) {
            done(QStringLiteral(
                "O Lightroom abriu, mas não recebeu as fotos. No Lightroom use Arquivo → Importar "
                "(Ctrl+Shift+I) e aponte para a pasta do evento."));
        });
    });
}

void LightroomCommands::openFolderInLightroom(const QString& folder, TextCallback done) {
    const std::optional<LightroomHandoff::LightroomApp> app = LightroomHandoff::lightroomURL();
    Desktop& desktop = m_s.desktop;
    // Without Lightroom the folder is revealed in the file manager instead, and the text depends
    // on whether revealing worked.
    if (!app) {
        desktop.revealItems({folder}, [folder, done](bool shown) {
            const QString notFound = QStringLiteral("Lightroom não encontrado. ");
            done(shown
                     ? notFound + QStringLiteral("A pasta está no gerenciador de arquivos — arraste-a para o "
                                                 "Lightroom.")
                     : notFound + FileReveal::folderNotShown(folder));
        });
        return;
    }
    ApplicationLauncher& launcher = m_s.launcher;
    const QString name = app->name;
    const QStringList alone = app->command();
    // Follows the same two-step launch as openPhotosInLightroom, with the folder as argument. On
    // failure, the plain launch is followed by revealing the folder so the user can import it by
    // hand. The desktop and launcher are captured by reference and must outlive every nested
    // callback.
    launcher.launch(app->command({folder}), [&launcher, &desktop, alone, name, folder, done](bool started) {
        if (started) {
            done(name +
                 QStringLiteral(
                     " aberto na pasta. Se o importar não aparecer, use Arquivo → Importar (Ctrl+Shift+I) e "
                     "escolha Add."));
            return;
        }
        launcher.launch(alone, [&desktop, name, folder, done](bool) {
            desktop.revealItems({folder}, [name, folder, done](bool shown) {
                done(shown ? name + QStringLiteral(" aberto. Importe a pasta no gerenciador de arquivos: "
                                                   "Arquivo → Importar (Ctrl+Shift+I).")
                           : name +
                                 QStringLiteral(" aberto. Importe a pasta em Arquivo → Importar "
                                                "(Ctrl+Shift+I). ") +
                                 FileReveal::folderNotShown(folder));
            });
        });
    });
}

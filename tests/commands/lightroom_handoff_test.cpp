#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include "commands/lightroom_inbox.h"
#include "commands_fixture.h"

using namespace commands_test;

namespace {

// A stand-in for Lightroom and its plugin: a script registered through a
// desktop entry. `behaviour` is shell run when it starts; $INBOX and $ACK name
// the two files, and every start's arguments are appended to $LOG.
struct LightroomHandoffTest : CommandsFixture {
    QTemporaryDir dir;
    QString program;
    QString log;

    void SetUp() override {
        qputenv("WINEPREFIX", QFile::encodeName(dir.filePath("no-wine")));
        QSettings().remove(QStringLiteral("lightroomPlugin.v1_1.notified"));
        QFile::remove(LightroomHandoff::inboxPath());
        // A name of its own, so that parallel tests never see each other's stand-in running.
        program = dir.filePath("lr-" + QUuid::createUuid().toString(QUuid::Id128).left(10));
        log = dir.filePath("launches.log");
        qputenv("VANTELIO_LIGHTROOM_MODULES", QFile::encodeName(dir.filePath("Modules")));
        LightroomCommands::Timing timing;
        timing.runningLimitMs = 400;
        timing.openedLimitMs = 1500;
        timing.pollIntervalMs = 50;
        commands->lightroom().setTiming(timing);
    }
    // For a stand-in that answers: the answer ends the wait, so the limits only
    // need to outlast a slow start on a busy machine (a second send may also
    // still see the first stand-in running and take the shorter limit).
    void waitForTheAnswer() {
        LightroomCommands::Timing timing;
        timing.runningLimitMs = 60000;
        timing.openedLimitMs = 60000;
        timing.pollIntervalMs = 50;
        commands->lightroom().setTiming(timing);
    }
    void TearDown() override {
        qunsetenv("WINEPREFIX");
        qunsetenv("VANTELIO_LIGHTROOM_MODULES");
        QFile::remove(entryPath());
        CommandsFixture::TearDown();
    }
    static QString entryPath() {
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
               "/wine/Programs/Adobe Lightroom Classic.desktop";
    }
    void installStandIn(const QByteArray& behaviour) {
        writeFile(program,
                  "#!/bin/sh\nINBOX='" + QFile::encodeName(LightroomHandoff::inboxPath()) + "'\nACK='" +
                      QFile::encodeName(LightroomHandoff::ackPath()) + "'\nLOG='" + QFile::encodeName(log) +
                      "'\nif [ \"$1\" = --stay ]; then sleep 5; exit 0; fi\necho \"start $*\" >> \"$LOG\"\n" +
                      behaviour + "\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(entryPath(), "[Desktop Entry]\nType=Application\nName=Lightroom\nExec=" +
                                   QFile::encodeName(program) + " %F\n");
    }
    // Three photos in a folder, two of them picked; one has a RAW companion.
    void makeLibrary() {
        PhotoItem a = photoAt(writeFile(dir.filePath("fotos/A.JPG"), "x"));
        writeFile(dir.filePath("fotos/A.CR3"), "x");
        a.isPicked = true;
        a.rating = 4;
        a.colorLabel = ColorLabel::green;
        PhotoItem b = photoAt(writeFile(dir.filePath("fotos/B.JPG"), "x"));
        b.isPicked = true;
        b.isRejected = true;
        PhotoItem c = photoAt(writeFile(dir.filePath("fotos/C.JPG"), "x"));
        c.isPicked = true;
        LibraryModelTestAccess::setItems(model, {a, b, c});
    }
    QString sendAndWait(const std::optional<std::vector<QUuid>>& ids = std::nullopt) {
        bool finished = false;
        auto connection = QObject::connect(&commands->lightroom(), &LightroomCommands::sendFinished,
                                           [&] { finished = true; });
        commands->lightroom().sendToLightroom(ids);
        EXPECT_TRUE(waitUntil([&] { return finished; }, 20000));
        QObject::disconnect(connection);
        return model.exportStatus().value_or(QString());
    }
};

const QByteArray answer =
    "sleep 0.2; ID=$(sed -n 2p \"$INBOX\"); rm -f \"$INBOX\"; "
    "printf '%s\\n2\\nVantelio' \"$ID\" > \"$ACK.part\"; mv \"$ACK.part\" \"$ACK\"";

}  // namespace

TEST_F(LightroomHandoffTest, ThePluginsAnswerEndsTheHandOff) {
    installStandIn(answer);
    waitForTheAnswer();
    makeLibrary();
    QStringList statuses;
    QObject::connect(&model, &LibraryModel::exportStatusChanged,
                     [&] { statuses.append(model.exportStatus().value_or(QString())); });
    const QString status = sendAndWait();
    EXPECT_EQ(status,
              QStringLiteral("Adobe Lightroom Classic: 2 foto(s) na coleção Vantelio, já selecionadas. "
                             "Primeira vez com estrelas: se não aparecerem, reinicie o Lightroom (plugin "
                             "atualizado)."));
    EXPECT_TRUE(
        statuses.contains(QStringLiteral("Abrindo o Adobe Lightroom Classic… (a primeira abertura demora)")));
    EXPECT_FALSE(model.isExporting());
    EXPECT_FALSE(QFile::exists(LightroomHandoff::ackPath()));
    EXPECT_TRUE(QFile::exists(dir.filePath("Modules/Vantelio.lrplugin/VantelioPaths.lua")));

    // The notice comes once per user.
    EXPECT_EQ(sendAndWait(), QStringLiteral("Adobe Lightroom Classic: 2 foto(s) na coleção Vantelio, já "
                                            "selecionadas."));
}

TEST_F(LightroomHandoffTest, TheInboxCarriesThePhotosCompanionsAndMarks) {
    installStandIn("cp \"$INBOX\" \"$LOG.inbox\"; " + answer);
    waitForTheAnswer();
    makeLibrary();
    sendAndWait();
    const QList<QByteArray> lines = readFile(log + ".inbox").split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2], QFile::encodeName(dir.filePath("fotos/A.JPG")) + "\t4\t1\tgreen");
    EXPECT_EQ(lines[3], QFile::encodeName(dir.filePath("fotos/A.CR3")) + "\t4\t1\tgreen");
    EXPECT_EQ(lines[4], QFile::encodeName(dir.filePath("fotos/C.JPG")) + "\t0\t1\t");
}

TEST_F(LightroomHandoffTest, APhotoLightroomWouldTakeForAnotherStaysOutAndTheResultNamesIt) {
    installStandIn("cp \"$INBOX\" \"$LOG.inbox\"; " + answer);
    waitForTheAnswer();
    // Seen from Windows both paths end in a\b.JPG: the plugin would mark the other photo.
    PhotoItem nested = photoAt(writeFile(dir.filePath("fotos/a/b.JPG"), "x"));
    nested.isPicked = true;
    PhotoItem backslash = photoAt(writeFile(dir.filePath("fotos/a\\b.JPG"), "x"));
    backslash.isPicked = true;
    backslash.rating = 5;
    LibraryModelTestAccess::setItems(model, {nested, backslash});
    const QString status = sendAndWait();
    const QList<QByteArray> lines = readFile(log + ".inbox").split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QFile::encodeName(dir.filePath("fotos/a/b.JPG")) + "\t0\t1\t");
    EXPECT_TRUE(status.startsWith(QStringLiteral("Adobe Lightroom Classic: 2 foto(s) na coleção Vantelio")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Ficaram fora do envio 1 arquivo(s) cujo caminho o Lightroom, "
                                               "no Windows, confunde com outro ou não aceita: ") +
                                dir.filePath("fotos/a\\b.JPG") + QLatin1Char('.')))
        << status.toStdString();

    // When nothing is left to send, the result still says why.
    LibraryModelTestAccess::setItems(model, {backslash});
    EXPECT_EQ(sendAndWait(),
              QStringLiteral("Nenhuma foto para enviar. Ficaram fora do envio 1 arquivo(s) cujo "
                             "caminho o Lightroom, no Windows, confunde com outro ou não aceita: ") +
                  dir.filePath("fotos/a\\b.JPG") + QLatin1Char('.'));
}

TEST_F(LightroomHandoffTest, SilenceFallsBackToTheImportWithEveryFileOnce) {
    setExport([](ExportSettings& e) { e.sendRatingsToLightroom = false; });
    installStandIn("");
    makeLibrary();
    const QString status = sendAndWait();
    EXPECT_EQ(status, QStringLiteral(
                          "O plugin Vantelio não respondeu. Adobe Lightroom Classic deve abrir o Importar "
                          "com 3 foto(s) marcada(s). Em cima escolha Add e clique Importar. Para da próxima "
                          "vez entrar direto numa coleção: Arquivo → Gerenciador de Plug-ins → Vantelio → "
                          "Ativar e reinicie o Lightroom."));
    EXPECT_FALSE(QFile::exists(LightroomHandoff::inboxPath()));
    ASSERT_TRUE(waitUntil([&] { return readFile(log).count('\n') == 2; }));
    EXPECT_EQ(readFile(log), "start \nstart " + QFile::encodeName(dir.filePath("fotos/A.JPG")) + " " +
                                 QFile::encodeName(dir.filePath("fotos/A.CR3")) + " " +
                                 QFile::encodeName(dir.filePath("fotos/C.JPG")) + "\n");
}

// A data folder whose path Windows cannot name as it is (a name holding "\\",
// which Windows reads as another path, or a TAB or a line feed, which it does
// not accept): no inbox is written, neither there nor where Windows would
// look, the plugin is given no paths, and the photos go through Lightroom's
// import. The status shows the path with its control characters visible.
TEST_F(LightroomHandoffTest, ADataFolderWindowsCannotNameSendsThroughTheImport) {
    setExport([](ExportSettings& e) { e.sendRatingsToLightroom = false; });
    makeLibrary();
    const struct {
        const char* name;  // of the folder that holds the data folder
        QString shown;     // that name in the status
    } cases[] = {
        {"da\\ta", QStringLiteral("da\\ta")},
        {"da\tta", QStringLiteral("da␉ta")},
        {"da\nta", QStringLiteral("da␊ta")},
    };
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        const QString data = dir.filePath(QString::fromUtf8(c.name));
        QDir().mkpath(data);
        QFile::remove(log);
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        installStandIn("");  // its desktop entry under the data folder too
        EXPECT_FALSE(LightroomHandoff::inboxReachable());
        const QString status = sendAndWait();
        const QString inbox = LightroomHandoff::inboxPath();
        qputenv("XDG_DATA_HOME", previous);
        EXPECT_EQ(status,
                  QStringLiteral("O Lightroom, no Windows, não alcança a pasta de dados do Vantelio (") +
                      dir.filePath(c.shown) +
                      QStringLiteral("/Vantelio): o caminho tem um nome que o Windows não aceita, e o "
                                     "plugin não recebe a lista. Adobe Lightroom Classic deve abrir o "
                                     "Importar com 3 foto(s) marcada(s). Em cima escolha Add e clique "
                                     "Importar."));
        EXPECT_FALSE(QFileInfo::exists(inbox));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("da/ta/Vantelio/lightroom-inbox.txt")));
        EXPECT_FALSE(readFile(dir.filePath("Modules/Vantelio.lrplugin/VantelioPaths.lua")).contains("inbox"));
        ASSERT_TRUE(waitUntil([&] { return readFile(log).count('\n') == 1; }));
        EXPECT_EQ(readFile(log), "start " + QFile::encodeName(dir.filePath("fotos/A.JPG")) + " " +
                                     QFile::encodeName(dir.filePath("fotos/A.CR3")) + " " +
                                     QFile::encodeName(dir.filePath("fotos/C.JPG")) + "\n");
    }
}

TEST_F(LightroomHandoffTest, AnInboxTakenWithoutAnswerIsNotReportedAsReceived) {
    installStandIn("rm -f \"$INBOX\"");
    makeLibrary();
    // Lightroom already runs: the shorter limit applies. It must still outlast
    // the stand-in's start on a busy machine, or the untouched inbox reads as silence.
    LightroomCommands::Timing timing;
    timing.runningLimitMs = 5000;
    timing.openedLimitMs = 60000;
    timing.pollIntervalMs = 50;
    commands->lightroom().setTiming(timing);
    QProcess running;
    running.start(program, {"--stay"});
    ASSERT_TRUE(running.waitForStarted());
    QStringList statuses;
    QObject::connect(&model, &LibraryModel::exportStatusChanged,
                     [&] { statuses.append(model.exportStatus().value_or(QString())); });
    const QString status = sendAndWait();
    running.kill();
    running.waitForFinished();
    EXPECT_TRUE(statuses.contains(QStringLiteral("Enviando para o Adobe Lightroom Classic…")));
    EXPECT_TRUE(
        status.startsWith(QStringLiteral("O plugin Vantelio pegou a lista, mas não respondeu a tempo.")));
}

TEST_F(LightroomHandoffTest, WithoutLightroomTheInboxIsRemoved) {
    makeLibrary();
    EXPECT_EQ(sendAndWait(),
              QStringLiteral("Lightroom Classic não foi encontrado. Instale o app e clique de novo. "
                             "Primeira vez com estrelas: se não aparecerem, reinicie o Lightroom "
                             "(plugin atualizado)."));
    EXPECT_FALSE(QFile::exists(LightroomHandoff::inboxPath()));
    EXPECT_FALSE(model.isExporting());

    // No Wine prefix and no modules folder configured: no plugin, and no Wine folders made for one.
    qunsetenv("VANTELIO_LIGHTROOM_MODULES");
    QSettings().remove(QStringLiteral("lightroom.modulesFolder"));
    sendAndWait();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no-wine")));
    EXPECT_FALSE(QFile::exists(LightroomHandoff::inboxPath()));
}

TEST_F(LightroomHandoffTest, AskBeforeSendingAFilterAndNeverTwiceAtOnce) {
    makeLibrary();
    std::vector<PhotoItem> rows = model.items();
    for (PhotoItem& p : rows) p.isPicked = false;
    rows[0].isOutOfFocus = rows[2].isOutOfFocus = true;
    LibraryModelTestAccess::setItems(model, rows);
    model.setFilter(PhotoFilter::outOfFocus);
    model.setExportStatus(QStringLiteral("antes"));
    commands->lightroom().sendToLightroom();  // the alert is cancelled
    ASSERT_EQ(desktop.alerts.size(), 1);
    EXPECT_EQ(desktop.alerts[0].message, QStringLiteral("Nenhuma foto sinalizada"));
    EXPECT_EQ(
        desktop.alerts[0].informativeText,
        QStringLiteral("Enviar as 2 foto(s) do filtro “Fora de foco” para o Lightroom? Para mandar só as "
                       "escolhidas, sinalize com P antes."));
    EXPECT_EQ(desktop.alerts[0].firstButton, QStringLiteral("Enviar 2"));
    EXPECT_EQ(model.exportStatus(), QStringLiteral("antes"));
    EXPECT_FALSE(model.isExporting());

    // A photo named by the context menu goes without asking; a second press meanwhile does nothing.
    installStandIn(answer);
    bool finished = false;
    QObject::connect(&commands->lightroom(), &LightroomCommands::sendFinished, [&] { finished = true; });
    commands->lightroom().sendToLightroom(std::vector<QUuid>{rows[1].id});
    EXPECT_TRUE(model.isExporting());
    commands->lightroom().sendToLightroom(std::vector<QUuid>{rows[0].id});
    ASSERT_TRUE(waitUntil([&] { return finished; }, 20000));
    EXPECT_EQ(desktop.alerts.size(), 1);
    EXPECT_TRUE(model.exportStatus()->startsWith(QStringLiteral("Adobe Lightroom Classic: 2 foto(s)")));
    EXPECT_EQ(readFile(log).count("start"), 1);

    LibraryModelTestAccess::setItems(model, {});
    commands->lightroom().sendToLightroom();
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Nenhuma foto na pré-seleção para enviar ao Lightroom."));
}

TEST_F(LightroomHandoffTest, AnExportOpensItsFolderInLightroom) {
    installStandIn("");
    makeLibrary();
    const QString target = dir.filePath("entrega");
    QDir().mkpath(target);
    bool finished = false;
    QObject::connect(&commands->exports(), &ExportCommands::finished, [&] { finished = true; });
    commands->exports().exportMarked({model.items()[0]}, target, ExportMode::copy, true, true);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(model.exportStatus(),
              QStringLiteral("Copiadas 1 foto(s). Adobe Lightroom Classic aberto na pasta. Se o importar não "
                             "aparecer, use Arquivo → Importar (Ctrl+Shift+I) e escolha Add."));
    EXPECT_TRUE(desktop.revealed.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return readFile(log).contains("start"); }));
    EXPECT_EQ(readFile(log), "start " + QFile::encodeName(target) + "\n");
}

// Lightroom could not be started with the folder: the folder is shown for an
// import by hand, or, when no file manager could show it, named.
TEST_F(LightroomHandoffTest, AFolderLightroomCouldNotTakeIsShownOrNamed) {
    installStandIn("");
    QFile::remove(program);  // the desktop entry stays, its program cannot start
    const QString target = dir.filePath("entrega");
    for (const bool reveals : {true, false}) {
        desktop.reveals = reveals;
        std::optional<QString> text;
        commands->lightroom().openFolderInLightroom(target, [&](const QString& t) { text = t; });
        ASSERT_TRUE(waitUntil([&] { return text.has_value(); }));
        EXPECT_EQ(desktop.revealed.last(), QStringList{target});
        EXPECT_EQ(*text,
                  reveals ? QStringLiteral("Adobe Lightroom Classic aberto. Importe a pasta no gerenciador "
                                           "de arquivos: Arquivo → Importar (Ctrl+Shift+I).")
                          : QStringLiteral("Adobe Lightroom Classic aberto. Importe a pasta em Arquivo → "
                                           "Importar (Ctrl+Shift+I). Não foi possível mostrar a pasta no "
                                           "gerenciador de arquivos. Ela está em ") +
                                QDir::toNativeSeparators(target));
    }
}

/*
 * Tests the file side of the Lightroom handoff: writing the inbox, choosing which paths go into
 * it, reading the plugin's acknowledgement, installing the plugin, quoting Lua strings and finding
 * Lightroom. writeInbox removes any earlier acknowledgement and writes a header, a request id and
 * one tab-separated line per kept photo. readAck accepts an answer only when its first line is
 * that id. The plugin and lookup tests point their folders elsewhere through environment variables
 * and unset them at the end, so later tests see the defaults again.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "commands/lightroom_inbox.h"
#include "commands/lightroom_lookup.h"
#include "commands/lightroom_plugin.h"
#include "commands_test_support.h"

using namespace commands_test;
using LightroomHandoff::InboxEntry;

namespace {

// A fixed request id in the same uppercase 8-4-4-4-12 form that writeInbox returns, so
// acknowledgements can be written before they are read.
const QString id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Puts text where the plugin's answer would be, standing for a reply from Lightroom.
void writeAck(const QByteArray& text) {
    writeFile(LightroomHandoff::ackPath(), text);
}

}  // namespace

TEST(LightroomInboxTest, WritesTheGoldenInbox) {
    // The test starts with no inbox and with a stale answer, which writing a new inbox must
    // remove.
    QFile::remove(LightroomHandoff::inboxPath());
    writeAck("old answer");
    // Traced against the expected file below: "x/.." collapses, so the first and third entries
    // name the same JPG and only the first stays, its 9 clamped to 5. The paths holding a tab, a
    // line feed, a bell or U+FFFD are left out. -2 becomes 0 while -1 stays. 7 becomes 0.
    // "magenta" becomes empty while "red" and "purple" pass.
    const Transfer<QString> request = LightroomHandoff::writeInbox({
        {"/Volumes/Cartao/x/../Casamento/IMG_0012.JPG", 9, 1, "red"},
        {"/Volumes/Cartao/Casamento/IMG_0012.CR3", 5, 1, "red"},
        {"/Volumes/Cartao/Casamento/IMG_0012.JPG", 1, 0, ""},  // repeated: the first one wins
        {"/f/tab\there.jpg", 1, 0, ""},
        {"/f/line\nbreak.jpg", 1, 0, ""},
        {"/f/bell\x07.jpg", 1, 0, ""},
        {"/f/undecodable\xEF\xBF\xBD.jpg", 1, 0, ""},
        {"/f/Açaí — noiva.jpg", -2, -1, "purple"},
        {"/f/odd.jpg", 3, 7, "magenta"},
    });
    // ASSERT, because value() below is only meaningful on success.
    ASSERT_TRUE(request.ok()) << request.error().toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(request.value())
                    .hasMatch());
    // Lines are joined by LF with none at the end. The order of the input is kept.
    EXPECT_EQ(readFile(LightroomHandoff::inboxPath()),
              "VANTELIO-2\n" + request.value().toUtf8() +
                  "\n/Volumes/Cartao/Casamento/IMG_0012.JPG\t5\t1\tred"
                  "\n/Volumes/Cartao/Casamento/IMG_0012.CR3\t5\t1\tred"
                  "\n/f/Açaí — noiva.jpg\t0\t-1\tpurple"
                  "\n/f/odd.jpg\t3\t0\t");
    // An old answer left in place could be read as the reply to this new request. No temporary
    // inbox may remain either.
    EXPECT_FALSE(QFile::exists(LightroomHandoff::ackPath()));
    EXPECT_FALSE(QFile::exists(LightroomHandoff::temporaryInboxPath()));

    // One photo: three lines, no final LF.
    ASSERT_TRUE(LightroomHandoff::writeInbox({{"/f/a.jpg", 0, 0, ""}}).ok());
    // The header, the id and one entry give exactly two line feeds.
    EXPECT_EQ(readFile(LightroomHandoff::inboxPath()).count('\n'), 2);
    EXPECT_TRUE(readFile(LightroomHandoff::inboxPath()).endsWith("/f/a.jpg\t0\t0\t"));
}

// When every entry is left out, writeInbox fails before it touches either file.
TEST(LightroomInboxTest, NothingToSendTouchesNoFile) {
    writeFile(LightroomHandoff::inboxPath(), "previous inbox");
    writeAck("previous answer");
    const Transfer<QString> request = LightroomHandoff::writeInbox({{"/f/a\tb.jpg", 1, 0, ""}});
    ASSERT_FALSE(request.ok());
    EXPECT_EQ(request.error(), QStringLiteral("Nenhuma foto para enviar."));
    EXPECT_EQ(readFile(LightroomHandoff::inboxPath()), "previous inbox");
    EXPECT_EQ(readFile(LightroomHandoff::ackPath()), "previous answer");
}

// Windows compares names without case, including Ç against ç, so both colliding paths go. Reserved
// characters, a component ending in a dot or space, and device names such as CON, nul or com1
// (even with an extension) go too. CONSOLE and LPT10 are not device names and stay.
TEST(LightroomInboxTest, PathsWindowsCannotTellApartOrNameAreLeftOutAndListed) {
    struct Case {
        const char* path;
        bool kept;
    };
    const Case cases[] = {
        {"/f/a\\b.jpg", false},  // Z:\f\a\b.jpg names the next one
        {"/f/a/b.jpg", true},
        {"/f/IMG_1.JPG", false},  // the same file for Windows: both go
        {"/f/img_1.jpg", false},
        {"/f/\u00c7a.jpg", false},
        {"/f/\u00e7a.jpg", false},
        {"/f/x:y.jpg", false},
        {"/f/q?.jpg", false},
        {"/f/a*.jpg", false},
        {"/f/\"q\".jpg", false},
        {"/f/<a>.jpg", false},
        {"/f/a|b.jpg", false},
        {"/f/ends with dot.", false},
        {"/f/folder /x.jpg", false},
        {"/f/CON.jpg", false},
        {"/f/nul", false},
        {"/f/com1.txt", false},
        {"/f/CONSOLE.jpg", true},
        {"/f/LPT10.jpg", true},
        {"/f/Açaí — noiva.jpg", true},
        {"/f/line\nbreak.jpg", false},  // the inbox cannot carry these
        {"/f/tab\there.jpg", false},
        {"/f/undecodable\xEF\xBF\xBD.jpg", false},
    };
    // The expected kept and left-out lists follow the input order.
    std::vector<InboxEntry> entries;
    QStringList kept, leftOut;
    for (const Case& c : cases) {
        entries.push_back({QString::fromUtf8(c.path), 1, 0, ""});
        (c.kept ? kept : leftOut).append(QString::fromUtf8(c.path));
    }
    // It normalises to the kept a/b.jpg, so it is absent from both lists.
    entries.push_back({"/f/a/../a/b.jpg", 2, 0, ""});  // the same Linux path again: dropped quietly
    const LightroomHandoff::InboxSelection selection = LightroomHandoff::selectEntries(entries);
    QStringList keptPaths;
    for (const InboxEntry& e : selection.kept) keptPaths.append(e.path);
    EXPECT_EQ(keptPaths, kept);
    EXPECT_EQ(selection.leftOut, leftOut);

    // With nothing left out there is no text at all.
    EXPECT_EQ(LightroomHandoff::leftOutText({}), QString());
    // Only the first three paths are named and the rest are counted: four paths give three names
    // and "e mais 1".
    EXPECT_EQ(
        LightroomHandoff::leftOutText({"/f/a\\b.jpg", "/f/A.jpg", "/f/a.jpg", "/f/x:y.jpg"}),
        QStringLiteral("Ficaram fora do envio 4 arquivo(s) cujo caminho o Lightroom, no Windows, confunde "
                       "com outro ou não aceita: /f/a\\b.jpg, /f/A.jpg, /f/a.jpg e mais 1."));
    // A name holding a line feed is named on one line, the feed shown as a symbol.
    EXPECT_EQ(
        LightroomHandoff::leftOutText({"/f/line\nbreak.jpg", "/f/tab\tand\x7f.jpg"}),
        QStringLiteral("Ficaram fora do envio 2 arquivo(s) cujo caminho o Lightroom, no Windows, confunde "
                       "com outro ou não aceita: /f/line\u240Abreak.jpg, /f/tab\u2409and\u2421.jpg."));
}

// After the id, the second line is the count and the third is the collection, taken as written
// with its spaces. A missing third line means "Vantelio", while an empty one stays empty. "ERRO"
// reports the text after the colon, trimmed. A count that is not a number or overflows reads as
// photos not found.
TEST(LightroomInboxTest, ReadsAcknowledgements) {
    const QString notFound = QStringLiteral(
        "O Lightroom recebeu a lista, mas não achou as fotos. Elas estão num disco que o Lightroom consegue "
        "abrir?");
    const struct {
        QByteArray ack;
        std::optional<QString> status;
    } cases[] = {
        {id.toUtf8() + "\n12", "Adobe Lightroom Classic: 12 foto(s) na coleção Vantelio, já selecionadas."},
        {id.toUtf8() + "\n12\n", "Adobe Lightroom Classic: 12 foto(s) na coleção , já selecionadas."},
        {id.toUtf8() + "\n +3\t\n Casamento \nextra",
         "Adobe Lightroom Classic: 3 foto(s) na coleção  Casamento , já selecionadas."},
        {id.toUtf8() + "\n  ERRO: catálogo bloqueado  ",
         "O Lightroom recebeu, mas deu erro: catálogo bloqueado"},
        {id.toUtf8() + "\nERRO", "O Lightroom recebeu, mas deu erro: "},
        {id.toUtf8() + "\n12 fotos", notFound},
        {id.toUtf8() + "\n99999999999999999999", notFound},
        {id.toUtf8() + "\n", notFound},
    };
    for (const auto& c : cases) {
        writeAck(c.ack);
        // The app name passed in opens the status text.
        EXPECT_EQ(LightroomHandoff::readAck(id, "Adobe Lightroom Classic"), c.status) << c.ack.toStdString();
        // Every answer that matches the id is consumed, whatever it says.
        EXPECT_FALSE(QFile::exists(LightroomHandoff::ackPath())) << "a matching answer is deleted";
    }
    // Answers that are not for this request stay where they are.
    for (const QByteArray& other :
         {QByteArray(id.toUtf8() + "\r\n12\r\n"), QByteArray("OTHER\n3"), id.toUtf8()}) {
        // With CRLF the first line is the id plus a carriage return, so it does not match. An id
        // with no line after it is not an answer yet.
        writeAck(other);
        EXPECT_FALSE(LightroomHandoff::readAck(id, "x"));
        EXPECT_EQ(readFile(LightroomHandoff::ackPath()), other);
    }
    QFile::remove(LightroomHandoff::ackPath());
    // With no acknowledgement file there is no status.
    EXPECT_FALSE(LightroomHandoff::readAck(id, "x"));
}

// The modules folder does not exist yet, so installing must create it.
TEST(LightroomPluginTest, InstallsTheShippedPluginAndReplacesAnOldCopy) {
    QTemporaryDir modules;
    qputenv("VANTELIO_LIGHTROOM_MODULES", QFile::encodeName(modules.filePath("Modules")));
    EXPECT_FALSE(LightroomHandoff::isPluginInstalled());
    writeFile(LightroomHandoff::installedPluginPath() + "/Stale.lua", "old");

    // The old plugin folder is replaced as a whole rather than merged, so Stale.lua is gone, and
    // Modules holds nothing but Vantelio.lrplugin afterwards.
    const Transfer<QString> installed = LightroomHandoff::installPlugin();
    ASSERT_TRUE(installed.ok()) << installed.error().toStdString();
    EXPECT_TRUE(LightroomHandoff::isPluginInstalled());
    const QStringList files = fileNames(installed.value());
    EXPECT_TRUE(files.contains("Info.lua"));
    EXPECT_TRUE(files.contains("VantelioPaths.lua"));
    EXPECT_FALSE(files.contains("Stale.lua"));
    EXPECT_EQ(
        QDir(modules.filePath("Modules")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"Vantelio.lrplugin"});

    // The plugin reads the inbox and acknowledgement through Wine's drive Z:.
    QProcess lua;
    // "-" makes lua5.1 read the script from stdin, with the plugin file as arg[1]. The test is
    // skipped where lua5.1 cannot start.
    lua.start("lua5.1", {"-", installed.value() + "/VantelioPaths.lua"});
    if (!lua.waitForStarted(30000)) GTEST_SKIP() << "lua5.1 is not available";
    lua.write("local p = dofile(arg[1]) io.write(p.inbox, '|', p.ack)");
    lua.closeWriteChannel();
    ASSERT_TRUE(lua.waitForFinished(60000));
    // The paths the plugin returns must be the Windows forms of the Linux inbox and
    // acknowledgement paths.
    EXPECT_EQ(QString::fromUtf8(lua.readAllStandardOutput()),
              LightroomHandoff::windowsPath(LightroomHandoff::inboxPath()) + "|" +
                  LightroomHandoff::windowsPath(LightroomHandoff::ackPath()));
    qunsetenv("VANTELIO_LIGHTROOM_MODULES");
}

// Installing must remove the link itself, not delete through it into the folder it points to.
TEST(LightroomPluginTest, ASymlinkedPluginFolderIsReplacedWithoutTouchingItsTarget) {
    QTemporaryDir modules, elsewhere;
    qputenv("VANTELIO_LIGHTROOM_MODULES", QFile::encodeName(modules.path()));
    const QString precious = writeFile(elsewhere.filePath("precious.txt"), "keep me");
    ASSERT_TRUE(QFile::link(elsewhere.path(), LightroomHandoff::installedPluginPath()));
    ASSERT_TRUE(LightroomHandoff::installPlugin().ok());
    EXPECT_EQ(readFile(precious), "keep me");
    EXPECT_FALSE(QFileInfo(LightroomHandoff::installedPluginPath()).isSymLink());
    EXPECT_TRUE(QFile::exists(LightroomHandoff::installedPluginPath() + "/Info.lua"));
    qunsetenv("VANTELIO_LIGHTROOM_MODULES");
}

// Backslash, double quote and line feed become three-digit decimal escapes (\092, \034, \010).
// UTF-8 bytes and "]]" pass unchanged because the result is a quoted string, not a long bracket.
TEST(LightroomPluginTest, LuaStringsEscapeWhatLuaWouldRead) {
    EXPECT_EQ(LightroomHandoff::luaString("Z:\\home\\ana \"x\"\n"),
              QByteArray("\"Z:\\092home\\092ana \\034x\\034\\010\""));
    EXPECT_EQ(LightroomHandoff::luaString("São ]]"), QByteArray("\"S\xC3\xA3o ]]\""));
}

// Lookup order is the VANTELIO_LIGHTROOM program, then a desktop entry under wine/Programs, then
// the executable inside WINEPREFIX. With none of them there is no app, and the name falls back to
// "Lightroom Classic".
TEST(LightroomLookupTest, FindsLightroomByConfigurationEntryOrWinePrefix) {
    QTemporaryDir root;
    qputenv("WINEPREFIX", QFile::encodeName(root.filePath("prefix")));
    EXPECT_FALSE(LightroomHandoff::lightroomURL());
    EXPECT_FALSE(LightroomHandoff::isLightroomInstalled());
    EXPECT_EQ(LightroomHandoff::lightroomAppName(), QStringLiteral("Lightroom Classic"));

    // A program in the Wine prefix runs through Wine, with files on drive Z:.
    const QString exe = writeFile(root.filePath("prefix/" + LightroomHandoff::installPaths()[1]), "MZ");
    // Only the executable in the prefix is present, so it is found through Wine. The first element
    // of the command is skipped, and each photo path is given as a Z: drive path with backslashes.
    auto app = LightroomHandoff::lightroomURL();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, QStringLiteral("Adobe Lightroom Classic CC"));
    EXPECT_TRUE(app->viaWine);
    EXPECT_EQ(app->command({"/f/a b.jpg"}).mid(1), (QStringList{exe, "Z:\\f\\a b.jpg"}));

    // A desktop entry comes before the prefix.
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString entry = writeFile(apps + "/wine/Programs/Adobe Lightroom Classic.desktop",
                                    "[Desktop Entry]\nType=Application\nName=Adobe Lightroom Classic\n"
                                    "Exec=env WINEPREFIX=\"/p\" wine C:\\\\\\\\x\\\\ y.lnk\n");
    // The desktop entry now wins over the prefix, and its Name line becomes the app name.
    app = LightroomHandoff::lightroomURL();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->location, entry);
    EXPECT_EQ(LightroomHandoff::lightroomAppName(), QStringLiteral("Adobe Lightroom Classic"));
    // Through a desktop entry, files are still passed as Z: paths.
    EXPECT_EQ(app->command({"/f/x.jpg"}).last(), QStringLiteral("Z:\\f\\x.jpg"));
    EXPECT_EQ(app->processNames(), QStringList{"Lightroom.exe"});

    // A configured program comes first.
    const QString own = writeFile(root.filePath("bin/my-lightroom"), "#!/bin/sh\n");
    // A configured program runs directly, with Linux paths unchanged. Its file name is added to
    // the process names that are looked for.
    qputenv("VANTELIO_LIGHTROOM", QFile::encodeName(own));
    app = LightroomHandoff::lightroomURL();
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->viaWine);
    EXPECT_EQ(app->command({"/f/x.jpg"}), (QStringList{own, "/f/x.jpg"}));
    EXPECT_EQ(app->processNames(), (QStringList{"Lightroom.exe", "my-lightroom"}));

    // Undoes the environment and the desktop entry so the following tests find no Lightroom.
    qunsetenv("VANTELIO_LIGHTROOM");
    qunsetenv("WINEPREFIX");
    QFile::remove(entry);
}

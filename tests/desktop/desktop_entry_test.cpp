/*
 * Tests DesktopEntry. splitExec splits an Exec value into arguments, honouring double quotes and
 * their backslash escapes. load keeps only the [Desktop Entry] group of a Type=Application file
 * that has an Exec key and unescapes its values. command expands field codes against a list of
 * files. Each case is checked both with files and with none.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "platform/desktop/desktop_entry.h"

namespace {

// The open is an EXPECT, so a failure is reported but the path is still returned for the caller's
// own check.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

}  // namespace

TEST(DesktopEntryTest, ExecSplitsIntoArgumentsWithQuoting) {
    const struct {
        QString exec;
        QStringList args;
    } cases[] = {
        {QStringLiteral("gimp %F"), {QStringLiteral("gimp"), QStringLiteral("%F")}},
        {QStringLiteral("  a   b  "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("\"/opt/My App/run\" --x"),
         {QStringLiteral("/opt/My App/run"), QStringLiteral("--x")}},
        {QStringLiteral("sh -c \"echo \\\"hi\\\" \\$HOME \\\\\""),
         {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo \"hi\" $HOME \\")}},
        {QStringLiteral("a \"\" b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopEntry::splitExec(c.exec), c.args) << c.exec.toStdString();
}

TEST(DesktopEntryTest, LoadsApplicationsOnlyAndUnescapesValues) {
    QTemporaryDir dir;
    const QString app =
        write(dir, QStringLiteral("app.desktop"),
              "# comment\n[Desktop Entry]\nType=Application\nName=Editor de Fotos\n"
              "Name[pt_BR]=Outro\nExec=env WINEPREFIX=\"/home/a b/.wine\" wine C:\\\\\\\\x\\\\ y.lnk %f\n"
              "Icon=editor\n[Desktop Action New]\nExec=ignored\n");
    const auto entry = DesktopEntry::load(app);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Editor de Fotos"));
    EXPECT_EQ(entry->exec, (QStringList{QStringLiteral("env"), QStringLiteral("WINEPREFIX=/home/a b/.wine"),
                                        QStringLiteral("wine"), QStringLiteral("C:\\\\x\\"),
                                        QStringLiteral("y.lnk"), QStringLiteral("%f")}));

    // A Link entry, an Application without Exec, and a missing file all give nothing.
    EXPECT_FALSE(DesktopEntry::load(
        write(dir, QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=x\nExec=x\n")));
    EXPECT_FALSE(DesktopEntry::load(
        write(dir, QStringLiteral("noexec.desktop"), "[Desktop Entry]\nType=Application\nName=x\n")));
    EXPECT_FALSE(DesktopEntry::load(dir.filePath(QStringLiteral("missing.desktop"))));
}

TEST(DesktopEntryTest, FieldCodesExpandToTheFiles) {
    DesktopEntry entry;
    entry.name = QStringLiteral("Fotos");
    entry.path = QStringLiteral("/apps/fotos.desktop");
    const QStringList files{QStringLiteral("/a/b c.jpg"), QStringLiteral("/a/d.jpg")};
    const struct {
        QStringList exec;
        QStringList withFiles;
        QStringList alone;
    } cases[] = {
        {{QStringLiteral("run"), QStringLiteral("%F")},
         {QStringLiteral("run"), files[0], files[1]},
         {QStringLiteral("run")}},
        {{QStringLiteral("run"), QStringLiteral("%f")},
         {QStringLiteral("run"), files[0]},
         {QStringLiteral("run")}},
        {{QStringLiteral("run"), QStringLiteral("%U")},
         {QStringLiteral("run"), QStringLiteral("file:///a/b%20c.jpg"), QStringLiteral("file:///a/d.jpg")},
         {QStringLiteral("run")}},
        {{QStringLiteral("run"), QStringLiteral("--open=%f")},
         {QStringLiteral("run"), QStringLiteral("--open=/a/b c.jpg")},
         {QStringLiteral("run"), QStringLiteral("--open=")}},
        {{QStringLiteral("run"), QStringLiteral("100%%"), QStringLiteral("%c"), QStringLiteral("%k"),
          QStringLiteral("%d")},
         {QStringLiteral("run"), QStringLiteral("100%"), QStringLiteral("Fotos"),
          QStringLiteral("/apps/fotos.desktop"), files[0], files[1]},
         {QStringLiteral("run"), QStringLiteral("100%"), QStringLiteral("Fotos"),
          QStringLiteral("/apps/fotos.desktop")}},
    };
    for (const auto& c : cases) {
        entry.exec = c.exec;
        EXPECT_EQ(entry.command(files), c.withFiles) << c.exec.join(' ').toStdString();
        EXPECT_EQ(entry.command({}), c.alone) << c.exec.join(' ').toStdString();
    }
}

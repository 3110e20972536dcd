// The one atomic writer of the application's files: whole content or the old
// file, and failures told in pt-BR naming the file (never the system's own
// text, which follows the process locale).

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/atomic_file.h"

TEST(AtomicFileTest, WritesWholeAndTellsFailuresInPortuguese) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ok = dir.filePath(QStringLiteral("marcas.json"));
    ASSERT_EQ(writeFileAtomically(ok, "first"), std::nullopt);
    ASSERT_EQ(writeFileAtomically(ok, "second"), std::nullopt);
    QFile written(ok);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("second"));

    QFile plain(dir.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir().mkpath(dir.filePath(QStringLiteral("pasta.json")));
    struct Case {
        QString path;
        QString detail;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("falta/marcas.json")), QStringLiteral("a pasta não existe")},
        {dir.filePath(QStringLiteral("arquivo/marcas.json")),
         QStringLiteral("o caminho da pasta é um arquivo")},
        {dir.filePath(QStringLiteral("pasta.json")), QStringLiteral("já existe uma pasta com esse nome")},
    };
    for (const Case& c : cases) {
        const auto error = writeFileAtomically(c.path, "x");
        ASSERT_TRUE(error.has_value()) << c.path.toStdString();
        EXPECT_EQ(*error,
                  QStringLiteral("não foi possível gravar ") + c.path + QStringLiteral(": ") + c.detail);
    }
}

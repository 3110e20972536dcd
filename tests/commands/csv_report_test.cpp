/*
 * Checks the semicolon CSV triage report in four parts: the exact bytes written for a mix of
 * analysed, unanalysed and oddly named photos; how a single field is quoted or guarded with a
 * leading apostrophe; how group and issue labels are built; and how the save command uses the fake
 * desktop's save panel. The first three call Report functions directly. The last two go through
 * CommandsFixture: they queue answers in desktop.saveAnswers before each saveReport call, and they
 * wait with waitUntil until the model's export status changes before reading the file.
 */
#include "commands/csv_report.h"
#include "commands_fixture.h"

using namespace commands_test;

namespace {

// Builds a row that counts as analysed: an ImageAnalysis with `faces` empty face entries, so the
// Rostos column prints that count, plus the combined score, which the report prints with two
// decimals and a comma (0.7349 becomes 0,73).
PhotoItem analysed(const QString& path, double score, int faces) {
    PhotoItem p = photoAt(path);
    p.analysis = ImageAnalysis{};
    p.analysis->faces.resize(static_cast<std::size_t>(faces));
    p.combinedScore = score;
    return p;
}

// The header the report must start with, after its leading bytes: fourteen semicolon-separated
// columns, in the order every data line follows.
const QByteArray header =
    "Arquivo;Data;Score;Estrelas;Cor;Pré-seleção;Rejeitada;IA;Rostos;Expressão;Problemas;Grupo;Melhor do "
    "grupo;Caminho";

}  // namespace

// One golden comparison that covers every column. Row a fills all fourteen columns. Row b's group
// is missing from the map, so Grupo stays empty while Melhor do grupo still says sim. Row c has no
// analysis, so only the file name and path are written. Row d's carriage return forces quoting.
TEST(CsvReportTest, WritesTheGoldenReport) {
    PhotoItem a = analysed("/f/IMG_1.JPG", 0.7349, 2);
    a.capturedAt = QDateTime(QDate(2024, 5, 18), QTime(14, 3, 7), Qt::LocalTime);
    a.rating = 4;
    a.colorLabel = ColorLabel::purple;
    a.isPicked = true;
    a.isAIPicked = true;
    a.expression = PhotoExpression::smiling;
    a.isOutOfFocus = true;
    a.groupKind = PhotoGroupKind::duplicate;
    PhotoGroup group;
    group.id = QUuid::createUuid();
    group.kind = PhotoGroupKind::duplicate;
    group.photoIDs = {a.id, QUuid::createUuid(), QUuid::createUuid()};
    a.groupID = group.id;
    a.isKeyPhoto = true;

    // The name holds a quote and a semicolon, so the field is wrapped in quotes with the inner
    // quote doubled, both in the file-name column and the path column.
    PhotoItem b = analysed("/f/quote\"and;semi.jpg", 1.0, 0);
    b.isRejected = true;
    b.expression = PhotoExpression::unwanted;
    b.groupID = QUuid::createUuid();  // not in the map
    b.isKeyPhoto = true;

    PhotoItem c = photoAt("/f/=HYPERLINK(x).jpg");  // not analysed yet
    PhotoItem d = analysed("/f/line\rbreak.jpg", 0.5, 1);
    d.hasUncertainEyes = true;
    d.expression = PhotoExpression::mixed;

    // Lines end in CR LF. Row b's score of exactly 1.0 is written 1,00 and its zero faces as 0,
    // while c, with no analysis, leaves Score and Rostos empty. The name =HYPERLINK(x).jpg gets an
    // apostrophe, but its path, which starts with /, does not.
    const QByteArray expected =
        "\xEF\xBB\xBF" + header + "\r\n" +
        "IMG_1.JPG;2024-05-18 14:03:07;0,73;4;Roxo;sim;;sim;2;Sorrindo;fora de foco, "
        "duplicata;Duplicata (3);sim;/f/IMG_1.JPG\r\n"
        "\"quote\"\"and;semi.jpg\";;1,00;;;;sim;;0;Expressão indesejada;expressão;;sim;"
        "\"/f/quote\"\"and;semi.jpg\"\r\n"
        "'=HYPERLINK(x).jpg;;;;;;;;;;;;;/f/=HYPERLINK(x).jpg\r\n"
        "\"line\rbreak.jpg\";;0,50;;;;;;1;Misto;olhos incertos, expressão;;;"
        "\"/f/line\rbreak.jpg\"\r\n";
    // groupMap holds only the one group, and a's label Duplicata (3) counts the three ids in its
    // photoIDs.
    EXPECT_EQ(Report::csv({a, b, c, d}, Report::groupMap({group})), expected);
}

// A field is quoted when it holds a semicolon, a quote or a line break, with inner quotes doubled.
// It gets a leading apostrophe when its first character is =, +, -, @, a tab or a carriage return.
// A comma alone, or an = after the first character, changes nothing. Both rules can apply at once:
// =1;2 becomes "'=1;2".
TEST(CsvReportTest, FieldsAreGuardedAndQuoted) {
    const struct {
        QString value;
        QString written;
    } cases[] = {
        {"plain", "plain"},
        {"a, b", "a, b"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"-1+2", "'-1+2"},
        {"+55 11", "'+55 11"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=1;2", "\"'=1;2\""},
        {"\t=1+2", "'\t=1+2"},
        {"\r=1+2", "\"'\r=1+2\""},
        {"a\t=1", "a\t=1"},
        {"", ""},
        {"a=b", "a=b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Report::field(c.value), c.written) << c.value.toStdString();
}

// A group left at its default kind, with seven ids, reads Rajada (7). When two groups share an id,
// the map keeps the first. With an empty map there is no label at all.
TEST(CsvReportTest, GroupLabelsAndIssueOrder) {
    PhotoItem p = photoAt("/f/a.jpg");
    PhotoGroup burst;
    burst.id = QUuid::createUuid();
    burst.photoIDs.resize(7);
    PhotoGroup second = burst;  // the same id again: the first group wins
    second.kind = PhotoGroupKind::duplicate;
    p.groupID = burst.id;
    EXPECT_EQ(Report::groupLabel(p, Report::groupMap({burst, second})), QStringLiteral("Rajada (7)"));
    EXPECT_FALSE(Report::groupLabel(p, {}));

    // Every issue flag is set so the joined string fixes the order: focus, eyes, exposure, gaze,
    // crop, tilt, the unwanted expression, then duplicata, which here comes only from
    // duplicateMatch being set.
    p.isOutOfFocus = p.hasClosedEyes = p.hasUncertainEyes = p.isTooDark = p.isTooBright = true;
    p.hasLookingAway = p.hasCroppedFace = p.isTilted = true;
    p.expression = PhotoExpression::unwanted;
    p.duplicateMatch = DuplicateMatch{};
    EXPECT_EQ(
        Report::issueLabels(p).join(", "),
        QStringLiteral("fora de foco, olhos fechados, olhos incertos, muito escura, estourada, não olhando, "
                       "rosto cortado, horizonte torto, expressão, duplicata"));
}

// Walks the command through its outcomes. With nothing to report, no panel opens. A panel with no
// queued answer is cancelled. A chosen path writes and reveals the file. A path in a missing
// folder gives an error without revealing. When revealing fails, the status names the file's full
// native path.
TEST_F(CommandsFixture, SavesTheReportWhereTheUserChose) {
    commands->report().saveReport();  // no photo: no panel
    EXPECT_TRUE(desktop.savePanels.isEmpty());

    QTemporaryDir dir;
    PhotoItem late = analysed(dir.filePath("b.jpg"), 0.2, 0);
    late.capturedAt = QDateTime(QDate(2024, 1, 2), QTime(10, 0));
    PhotoItem early = analysed(dir.filePath("a.jpg"), 0.3, 0);
    early.capturedAt = QDateTime(QDate(2024, 1, 1), QTime(10, 0));
    PhotoItem rejected = photoAt(dir.filePath("c.jpg"));
    rejected.isRejected = true;
    LibraryModelTestAccess::setItems(model, {late, early, rejected});
    model.setFilter(PhotoFilter::picked);  // the report ignores the filter

    commands->report().saveReport();  // cancelled
    ASSERT_EQ(desktop.savePanels.size(), 1);
    EXPECT_EQ(desktop.savePanels[0].suggestedName, QStringLiteral("Vantelio - triagem.csv"));
    EXPECT_EQ(desktop.savePanels[0].message,
              QStringLiteral("Relatório com score, problemas, estrelas e pré-seleção de cada foto."));
    // Cancelling leaves exportStatus unset, and the next wait relies on that, since it waits for
    // any value to appear.
    EXPECT_FALSE(model.exportStatus());

    const QString target = dir.filePath("Relatório.csv");
    desktop.saveAnswers.push_back(target);
    commands->report().saveReport();
    ASSERT_TRUE(waitUntil([&] { return model.exportStatus().has_value(); }));
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Relatório salvo: Relatório.csv"));
    EXPECT_EQ(desktop.revealed, QList<QStringList>{QStringList{target}});
    // Splitting on LF: a.jpg, captured first, must precede b.jpg even though it was put into the
    // model after it. The final CR LF leaves an empty fifth piece.
    const QList<QByteArray> lines = readFile(target).split('\n');
    ASSERT_EQ(lines.size(), 5);  // header, three photos, nothing after the last CR LF
    EXPECT_TRUE(lines[1].startsWith("a.jpg;"));
    EXPECT_TRUE(lines[2].startsWith("b.jpg;"));
    // c.jpg has no date, score, stars, colour or pick, so Rejeitada, the seventh column, is the
    // first one filled after its name.
    EXPECT_TRUE(lines[3].startsWith("c.jpg;;;;;;sim;"));
    EXPECT_EQ(lines[4], QByteArray());

    // The wait ends as soon as the failure text replaces the previous success text. revealed
    // staying at one entry shows that a failed save reveals nothing.
    desktop.saveAnswers.push_back(dir.filePath("missing/folder/r.csv"));
    commands->report().saveReport();
    ASSERT_TRUE(
        waitUntil([&] { return model.exportStatus() != QStringLiteral("Relatório salvo: Relatório.csv"); }));
    EXPECT_TRUE(model.exportStatus()->startsWith(QStringLiteral("Não foi possível salvar o relatório: ")));
    EXPECT_EQ(desktop.revealed.size(), 1);

    // Saved, but no file manager could show it: the status says where it is.
    desktop.reveals = false;
    const QString second = dir.filePath("Segundo.csv");
    desktop.saveAnswers.push_back(second);
    commands->report().saveReport();
    ASSERT_TRUE(
        waitUntil([&] { return model.exportStatus()->startsWith(QStringLiteral("Relatório salvo")); }));
    EXPECT_EQ(
        model.exportStatus(),
        QStringLiteral("Relatório salvo: Segundo.csv. Não foi possível mostrar o arquivo no gerenciador de "
                       "arquivos. Ele está em ") +
            QDir::toNativeSeparators(second));
}

// The save panel never opens at the process's working folder: where the
// folder panel opens, then in the folder of the last report while it exists.
TEST_F(CommandsFixture, ReportPanelOpensWhereTheFolderPanelDoesThenAtTheLastReport) {
    // The opened event folder is two levels down, so the first panel is expected at its parent,
    // Clientes, rather than in the event folder itself.
    QTemporaryDir dir;
    const QString event = dir.filePath("Clientes/Casamento");
    LibraryModelTestAccess::setItems(model, {photoAt(writeFile(event + "/a.jpg", "jpeg"))});
    model.setRecentFolders({QUrl::fromLocalFile(event)});

    commands->report().saveReport();  // cancelled
    const QString reports = dir.filePath("Relatórios");
    ASSERT_TRUE(QDir().mkpath(reports));
    desktop.saveAnswers.push_back(reports + "/r.csv");
    commands->report().saveReport();
    // Waiting for the status ensures the write has finished and the target folder is remembered
    // before the third panel is requested.
    ASSERT_TRUE(waitUntil([&] { return model.exportStatus().has_value(); }));
    commands->report().saveReport();
    // Removing the reports folder makes the remembered folder stale, so the fourth panel falls
    // back to Clientes.
    ASSERT_TRUE(QDir(reports).removeRecursively());
    commands->report().saveReport();

    ASSERT_EQ(desktop.savePanels.size(), 4);
    EXPECT_EQ(desktop.savePanels[0].directory, dir.filePath("Clientes")) << "a first panel";
    EXPECT_EQ(desktop.savePanels[1].directory, dir.filePath("Clientes"))
        << "a cancelled panel changes nothing";
    EXPECT_EQ(desktop.savePanels[2].directory, reports);
    EXPECT_EQ(desktop.savePanels[3].directory, dir.filePath("Clientes")) << "the last folder is gone";
}

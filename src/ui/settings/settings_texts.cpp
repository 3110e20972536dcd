/*
 * Builds the status lines, captions and read-only texts of the settings window from fixed strings
 * and a few values. Counts are formatted with the C locale, so they carry no group separators. The
 * learned threshold goes through the pt-BR number helper, and the check date goes through the
 * pt-BR locale after conversion to local time. Every function stands alone and keeps no state.
 */
#include "ui/settings/settings_texts.h"

#include <QDir>
#include <QLocale>

#include "settings/pt_br_number.h"

namespace SettingsTexts {

QString validationRefusal(const std::vector<QString>& messages) {
    QStringList shown;
    // Takes at most the first three messages. With five messages, three are joined and the text
    // ends in " (e mais 2)", since 5 - 3 = 2.
    for (std::size_t i = 0; i < messages.size() && i < 3; ++i) shown.push_back(messages[i]);
    // An empty list would leave only the prefix with its trailing blank.
    QString text = QStringLiteral("Não salvei. ") + shown.join(QLatin1Char(' '));
    if (messages.size() > 3)
        text += QStringLiteral(" (e mais ") + QLocale::c().toString(qulonglong(messages.size() - 3)) +
                QLatin1Char(')');
    return text;
}

// true picks the text that asks to reopen the folder so the photos are analysed again. false says
// the analysed photos stay valid.
QString saved(bool changesAnalysis) {
    return changesAnalysis
               ? QStringLiteral(
                     "Salvo. Esta mudança altera a análise: reabra a pasta para reanalisar as fotos.")
               : QStringLiteral(
                     "Salvo. As fotos já analisadas não precisam ser refeitas; reabra a pasta para ver o "
                     "efeito.");
}

QString samplesRefusal() {
    return QStringLiteral(
        "Não salvei. Olhos › Onde medir a abertura do olho: não entendi a lista. Use, por exemplo: 0,25; "
        "0,50; "
        "0,75");
}

QString brokenFileRefusal() {
    return QStringLiteral(
        "Não salvei: o arquivo de configuração está com erro. Corrija e recarregue, ou restaure.");
}

QString changedOnDiskRefusal() {
    return QStringLiteral(
        "Não salvei: o arquivo AnalysisConfig.json foi alterado fora desta janela e acabou de ser lido de "
        "novo. "
        "Confira os valores e salve outra vez.");
}

QString restored() {
    return QStringLiteral("Valores originais restaurados. Reabra a pasta para reanalisar.");
}

QString reloaded() {
    return QStringLiteral("Arquivo lido sem erro.");
}

QString trainingErased() {
    return QStringLiteral("Treino apagado. Voltou a usar a abertura mínima original.");
}

// The path is shown with the platform's separators, for example backslashes on Windows, so it can
// be pasted into the system's file browser.
QString noJsonApplication(const QString& path) {
    return QStringLiteral(
               "Nenhum aplicativo deste computador abre arquivos JSON. Abra o arquivo com um "
               "editor de texto: ") +
           QDir::toNativeSeparators(path);
}

QString pluginInstalled() {
    return QStringLiteral(
        "Plugin instalado. No Lightroom: Arquivo → Gerenciador de Plug-ins → Vantelio → Ativar. Depois "
        "reinicie "
        "o Lightroom.");
}

// The C locale omits group separators, so 1200 and 3 give "1200 abertos · 3 fechados".
QString lessonCounts(std::int64_t open, std::int64_t closed) {
    const QLocale& c = QLocale::c();
    return c.toString(qlonglong(open)) + QStringLiteral(" abertos · ") + c.toString(qlonglong(closed)) +
           QStringLiteral(" fechados");
}

QString learnedThreshold(double value) {
    return PtBrNumber::fixed(value, 3);
}

QString noLearnedThreshold() {
    return QStringLiteral("Ainda não há fotos suficientes. No painel da análise, use Ensinar olhos.");
}

// true when the file cannot be read: the broken file is kept beside and a new one is written, and
// its eye training is lost. Otherwise every section is reset and the eye training kept.
QString restoreMessage(bool fileIsBroken) {
    return fileIsBroken ? QStringLiteral(
                              "O arquivo com erro é guardado ao lado (\"AnalysisConfig com erro…\") e um "
                              "novo é criado com "
                              "os valores originais. O treino de olhos que estava no arquivo com erro não é "
                              "aproveitado.")
                        : QStringLiteral(
                              "Todas as seções voltam aos valores originais do Vantelio, inclusive as que "
                              "você não está "
                              "vendo. O treino de olhos é mantido. Não dá para desfazer.");
}

QString pluginCaption(bool installed) {
    return installed
               ? QStringLiteral(
                     "Plugin encontrado na pasta Modules do Lightroom. Ative-o uma vez no Lightroom.")
               : QStringLiteral(
                     "Plugin ainda não instalado. Clique no botão acima ou use Lightroom na tela principal.");
}

QString exportModeTitle(ExportMode mode) {
    // Any mode other than move gets the copy title. exportModeCaption below makes the same choice.
    return mode == ExportMode::move ? QStringLiteral("Mover para uma pasta nova")
                                    : QStringLiteral("Copiar para uma pasta nova");
}

QString exportModeCaption(ExportMode mode) {
    return mode == ExportMode::move
               ? QStringLiteral(
                     "As fotos saem da pasta original e vão para a pasta da pré-seleção. Elas também saem da "
                     "lista do app.")
               : QStringLiteral(
                     "As fotos originais ficam onde estão. Uma cópia vai para a pasta da pré-seleção.");
}

QString lastCheck(const QDateTime& date) {
    const QLocale& ptBR = PtBrNumber::locale();
    // Converted to local time first, so a UTC value shows the user's clock time. The month is the
    // pt-BR locale's abbreviated name.
    const QDateTime local = date.toLocalTime();
    return QStringLiteral("Última verificação: ") +
           ptBR.toString(local.date(), QStringLiteral("d 'de' MMM 'de' yyyy")) + QLatin1Char(' ') +
           ptBR.toString(local.time(), QStringLiteral("HH:mm"));
}

}  // namespace SettingsTexts

/*
 * Holds the help sheet's table of keys and their actions as one constant list, built on the first
 * call and shared afterwards. The order of the entries is the order in which the sheet prints
 * them.
 */
#include "ui/culling/shortcut_rows.h"

const std::vector<ShortcutRow>& cullingShortcutRows() {
    // A function-local static is initialized once, and that initialization is thread-safe. The
    // returned reference stays valid for the rest of the program, which is what lets any thread
    // call this function.
    static const std::vector<ShortcutRow> rows = {
        {QStringLiteral("← → ↑ ↓"), QStringLiteral("Foto anterior / próxima")},
        {QStringLiteral("P"), QStringLiteral("Sinalizar (pré-seleção)")},
        {QStringLiteral("X"), QStringLiteral("Rejeitar")},
        {QStringLiteral("U"), QStringLiteral("Tirar bandeira")},
        {QStringLiteral("`"), QStringLiteral("Alternar sinalizada / sem bandeira")},
        {QStringLiteral("0 – 5"), QStringLiteral("Estrelas (0 tira)")},
        {QStringLiteral("[  ]"), QStringLiteral("Uma estrela a menos / a mais")},
        {QStringLiteral("6 7 8 9"), QStringLiteral("Rótulo vermelho, amarelo, verde, azul")},
        {QStringLiteral("Shift + tecla"), QStringLiteral("Aplica e vai para a próxima (Caps Lock fixa)")},
        {QStringLiteral("Ctrl+Z"), QStringLiteral("Desfazer")},
        {QStringLiteral("G"), QStringLiteral("Grade")},
        {QStringLiteral("E"), QStringLiteral("Lupa")},
        {QStringLiteral("C / N"), QStringLiteral("Comparar (rajada)")},
        {QStringLiteral("1 – 9 no Comparar"),
         QStringLiteral("Escolhe a foto dessa posição (de novo, tira a escolha)")},
        {QStringLiteral("Enter no Comparar"),
         QStringLiteral("Fica com as escolhidas (ou a melhor), rejeita as outras do grupo e vai ao próximo")},
        {QStringLiteral("← → no Comparar"), QStringLiteral("Grupo anterior / próximo")},
        {QStringLiteral("Espaço / Z"), QStringLiteral("Zoom 1:1 na lupa")},
        {QStringLiteral("Ctrl+=  Ctrl+-"), QStringLiteral("Mais / menos zoom")},
        {QStringLiteral("I"), QStringLiteral("Informações sobre a foto")},
        {QStringLiteral("L"), QStringLiteral("Luzes baixas → apagadas → normal")},
        {QStringLiteral("F"), QStringLiteral("Tela cheia (luzes apagadas)")},
        {QStringLiteral("Tab / Shift+Tab"), QStringLiteral("Esconder painéis / tudo")},
        {QStringLiteral("Esc"), QStringLiteral("Sair da tela cheia / comparar")},
        {QStringLiteral("Ctrl+R"), QStringLiteral("Mostrar no gerenciador de arquivos")},
        {QStringLiteral("Ctrl+Shift+I"), QStringLiteral("Importar (abrir pasta)")},
        {QStringLiteral("Ctrl+Shift+E"), QStringLiteral("Exportar pré-seleção")},
        {QStringLiteral("Ctrl+/"), QStringLiteral("Estes atalhos")},
    };
    // The table has 27 rows and no two of them share a key text. Adding or removing a row changes
    // the count the header states. Two rows compare equal only when both the key and the action
    // match.
    return rows;
}

/*
 * Builds, once, the table that describes every row of the settings forms, and reads a row's value
 * out of any settings value. Each entry pairs a section, a kind, a Portuguese label and caption
 * with a captureless accessor made from two member pointers, so a row reaches its draft field
 * without naming it. SettingsRows::all builds the table on its first call and keeps it for the
 * rest of the program. SettingsRows::of filters it by section and by the advanced flag and hands
 * out pointers into that same table. The value readers give 0 or false for rows whose kind has no
 * matching accessor.
 */
#include "ui/settings/settings_row.h"

namespace {

using S = AnalysisSettings;
using Kind = SettingsRowKind;
using Section = SettingsSection;

// The address of one field of one section of a settings value.
template <auto section, auto field>
auto* at(AnalysisSettings& settings) {
    // Both member pointers are template arguments, so each instantiation is a separate captureless
    // function that converts to the plain function pointers SettingsRow stores. The return type
    // follows the field's own type (double*, std::int64_t* or bool*). That type alone decides
    // which field() overload below takes the accessor, and so whether the row becomes a number,
    // whole-number or toggle row.
    return &((settings.*section).*field);
}

// Fills the parts common to every kind and leaves all accessor pointers null, which is all the
// special rows (lesson counts, learned threshold, erase button, samples) need. The literals are
// decoded as UTF-8 so the accented labels keep their characters.
SettingsRow row(Section section, Kind kind, const char* label, const char* caption, bool advanced) {
    SettingsRow r;
    r.section = section;
    r.kind = kind;
    r.label = QString::fromUtf8(label);
    r.caption = QString::fromUtf8(caption);
    r.advanced = advanced;
    return r;
}

// Number rows default to advanced. No call in the table passes the flag, so every number and
// whole-number row appears only in the advanced form.
SettingsRow field(Section section, const char* label, const char* caption, double* (*edit)(S&),
                  bool advanced = true) {
    SettingsRow r = row(section, Kind::number, label, caption, advanced);
    r.number = edit;
    return r;
}

// Same shape as the double overload; only the accessor's return type tells them apart, so an Int
// field cannot end up in the number slot.
SettingsRow field(Section section, const char* label, const char* caption, std::int64_t* (*edit)(S&),
                  bool advanced = true) {
    SettingsRow r = row(section, Kind::wholeNumber, label, caption, advanced);
    r.wholeNumber = edit;
    return r;
}

// The switch overload takes the accessor third and the advanced flag as a required argument, with
// the caption last and optional because most switches have no help text. A switch with a caption
// passes it fifth.
SettingsRow field(Section section, const char* label, bool* (*edit)(S&), bool advanced,
                  const char* caption = "") {
    SettingsRow r = row(section, Kind::toggle, label, caption, advanced);
    r.toggle = edit;
    return r;
}

// Rows are appended in display order within each section, so moving a push_back moves the row on
// screen.
std::vector<SettingsRow> buildTable() {
    using Focus = FocusSettings;
    using Eyes = ClosedEyesSettings;
    using Exposure = ExposureSettings;
    using Expression = ExpressionSettings;
    using Face = FaceSettings;
    using Duplicate = DuplicateSettings;
    using Burst = BurstSettings;
    using People = PeopleSettings;
    using Score = ScoreSettings;
    using Screen = UISettings;
    using Processing = ProcessingSettings;
    using Export = ExportSettings;
    std::vector<SettingsRow> t;

    // s is reassigned at each section heading, and every row until the next assignment belongs to
    // it; a row pasted above the wrong assignment lands in the wrong section.
    Section s = Section::focus;
    t.push_back(
        field(s, "Quando marcar como fora de foco",
              "Nota de nitidez abaixo disto = foto desfocada. Retrato nítido costuma ficar entre 230 e "
              "730.",
              at<&S::focus, &Focus::blurScore>));
    t.push_back(
        field(s, "Foco mínimo para avaliar olhos",
              "Se a foto estiver mais desfocada que isto, o app não tenta dizer se o olho está aberto "
              "ou fechado.",
              at<&S::focus, &Focus::landmarksReliableScore>));
    t.push_back(field(s, "Teto da nota de nitidez", "Valor máximo da nitidez na pontuação da melhor foto.",
                      at<&S::focus, &Focus::scoreCap>));
    t.push_back(field(s, "Margem extra no recorte do rosto",
                      "Quanto ampliar em volta do rosto ao medir o foco. 0,20 = 20% a mais.",
                      at<&S::focus, &Focus::facePadding>));

    // This section mixes every kind: two basic switches, three rows built with row() and no
    // accessor, the number thresholds, one advanced switch and the advanced samples text.
    s = Section::closedEyes;
    t.push_back(field(s, "Aprender com as fotos que eu marcar",
                      at<&S::closedEyes, &Eyes::useLearnedThreshold>, false));
    t.push_back(field(s, "Detectar óculos", at<&S::closedEyes, &Eyes::useGlassesDetection>, false));
    // These three rows carry no accessor, so numericValue, wholeValue and toggleValue give 0 or
    // false for them. What they display is decided by code that switches on their kind.
    t.push_back(row(s, Kind::lessonCounts, "Fotos já marcadas", "", false));
    t.push_back(row(s, Kind::learnedThreshold, "Abertura aprendida", "", false));
    t.push_back(row(s, Kind::eraseTraining, "Apagar o treino de olhos…", "", false));
    t.push_back(field(s, "Abertura mínima do olho",
                      "Abaixo disto o olho conta como fechado, enquanto não houver treino suficiente. Valor "
                      "menor = mais exigente.",
                      at<&S::closedEyes, &Eyes::closedEAR>));
    t.push_back(
        field(s, "Largura da zona cinza",
              "Faixa acima do limiar de fechado em que o olho fica incerto, até a análise do rosto decidir.",
              at<&S::closedEyes, &Eyes::grayZoneWidth>));
    // The only switch in the table marked advanced; it has no caption.
    t.push_back(field(s, "Usar a pupila detectada", at<&S::closedEyes, &Eyes::usePupil>, true));
    t.push_back(field(s, "Sinais mínimos de óculos",
                      "Quantos indícios precisam aparecer. 2 evita confundir com sobrancelha.",
                      at<&S::closedEyes, &Eyes::glassesMinSignals>));
    t.push_back(field(s, "Quanto mais fechado precisa estar com óculos",
                      "Com óculos o EAR mente. 0,62 = só marca fechado se a abertura for 62% do limiar "
                      "normal.",
                      at<&S::closedEyes, &Eyes::glassesClosedEARScale>));
    t.push_back(field(s, "Confiança mínima do rosto para avaliar olhos",
                      "Rosto com confiança menor que isto não marca a foto como olho fechado.",
                      at<&S::closedEyes, &Eyes::minConfidenceForEyes>));
    t.push_back(field(s, "Qualidade alta resolve incerto como aberto",
                      "Se o retrato for bom e o EAR estiver na zona cinza, conta como aberto.",
                      at<&S::closedEyes, &Eyes::qualityOpen>));
    t.push_back(field(s, "Qualidade baixa resolve incerto como fechado",
                      "Retrato com qualidade baixa, na zona cinza, conta como fechado.",
                      at<&S::closedEyes, &Eyes::qualityClosed>));
    t.push_back(field(s, "Fotos de cada tipo para aprender",
                      "Quantas fotos de olhos abertos e fechados o app precisa para ajustar sozinho.",
                      at<&S::closedEyes, &Eyes::minLessonsPerClass>));
    // The samples row has no accessor; the presenter keeps its text as samplesText rather than in
    // a field reached through this row.
    t.push_back(row(s, Kind::samples, "Onde medir a abertura do olho",
                    "Pontos ao longo do olho, separados por ponto e vírgula. Em geral não precisa mudar.",
                    true));
    t.push_back(field(s, "Largura de cada medição",
                      "Faixa em volta de cada ponto. Em geral não precisa mudar.",
                      at<&S::closedEyes, &Eyes::verticalSampleWidth>));

    s = Section::exposure;
    t.push_back(field(s, "Brilho médio para marcar como escura",
                      "Média de 0 a 255. Abaixo disto a foto entra no filtro Muito escuras.",
                      at<&S::exposure, &Exposure::darkMeanLuma>));
    t.push_back(field(s, "O que conta como pixel escuro",
                      "Pixel de 0 a 255. Abaixo disto entra na conta de pixels pretos.",
                      at<&S::exposure, &Exposure::darkPixelLevel>));
    t.push_back(field(s, "Quanto da foto pode ser preta",
                      "Fração de 0 a 1. Exemplo: 0,55 = mais da metade dos pixels escuros.",
                      at<&S::exposure, &Exposure::darkPixelFraction>));
    t.push_back(field(s, "Brilho máximo se quase tudo for preto",
                      "Se a foto estiver cheia de pixels escuros, a média ainda precisa ficar abaixo disto.",
                      at<&S::exposure, &Exposure::darkMeanWhenMostlyBlack>));
    // This label repeats the focus section's, just as the burst interval repeats the duplicate
    // one. of() tells rows apart by section, so equal labels in different sections do not mix.
    t.push_back(field(s, "Margem extra no recorte do rosto",
                      "Quanto ampliar em volta do rosto ao medir o brilho.",
                      at<&S::exposure, &Exposure::facePadding>));
    t.push_back(field(s, "Penalidade na nota se estiver escura", "0,55 = perde quase metade da nota.",
                      at<&S::exposure, &Exposure::scorePenalty>));
    t.push_back(field(s, "Brilho médio para marcar como estourada",
                      "Média de 0 a 255 no rosto. Acima disto entra em Estouradas.",
                      at<&S::exposure, &Exposure::brightMeanLuma>));
    t.push_back(field(s, "O que conta como pixel claro",
                      "Pixel de 0 a 255. Acima disto entra na conta de highlight estourado.",
                      at<&S::exposure, &Exposure::brightPixelLevel>));
    t.push_back(field(s, "Quanto do rosto pode estourar",
                      "Fração de 0 a 1. 0,18 = quase um quinto dos pixels brancos.",
                      at<&S::exposure, &Exposure::brightPixelFraction>));
    t.push_back(field(s, "Penalidade na nota se estiver estourada",
                      "Multiplicador da nota quando o rosto estoura.",
                      at<&S::exposure, &Exposure::brightScorePenalty>));

    s = Section::expression;
    t.push_back(field(s, "Boca aberta demais (falando)",
                      "Acima disto a boca parece aberta demais para ser só um sorriso.",
                      at<&S::expression, &Expression::talkingOpenness>));
    t.push_back(
        field(s, "Sorriso mesmo com a boca aberta",
              "Se a boca estiver aberta, os cantos ainda precisam subir isto para contar como sorriso.",
              at<&S::expression, &Expression::talkingSmileLift>));
    t.push_back(field(s, "Quando conta como sorriso",
                      "Cantos da boca acima do centro. Valor maior = só marca sorriso bem claro.",
                      at<&S::expression, &Expression::smileLift>));
    t.push_back(field(s, "Quando conta como careta",
                      "Cantos da boca abaixo do centro. Valor mais negativo = só marca careta bem clara.",
                      at<&S::expression, &Expression::grimaceLift>));
    t.push_back(field(s, "Sobrancelha baixa (careta)",
                      "Distância sobrancelha–olho. Abaixo disto, com a boca sem sorriso, conta como careta.",
                      at<&S::expression, &Expression::grimaceBrowGap>));
    t.push_back(field(s, "Zona neutra da boca", "Faixa em volta do centro em que a boca conta como neutra.",
                      at<&S::expression, &Expression::centerBand>));

    s = Section::face;
    t.push_back(field(s, "Confiança mínima para aceitar o rosto",
                      "Abaixo disto o app ignora o rosto. Valor maior = menos rostos, mais certeiros.",
                      at<&S::face, &Face::minConfidence>));
    t.push_back(field(s, "Margem extra no recorte da cara",
                      "Quanto ampliar o recorte usado para comparar pessoas.",
                      at<&S::face, &Face::printPadding>));
    t.push_back(field(s, "Tamanho mínimo do recorte (pixels)",
                      "Recortes menores que isto não entram na comparação de pessoas.",
                      at<&S::face, &Face::minPrintSize>));
    t.push_back(field(s, "Até quanto vira de frente (yaw)",
                      "Radianos. Cabeça mais virada que isto deixa de contar como de frente.",
                      at<&S::face, &Face::frontalYaw>));
    t.push_back(field(s, "Quando conta como perfil (yaw)", "Radianos. Acima disto o rosto está de perfil.",
                      at<&S::face, &Face::profileYaw>));
    t.push_back(field(s, "Olhando para baixo (pitch)",
                      "Radianos negativos. Abaixo disto conta como olhando para baixo.",
                      at<&S::face, &Face::downPitch>));
    t.push_back(field(s, "Cabeça torta (roll)", "Radianos. Inclinação da cabeça acima disto.",
                      at<&S::face, &Face::tiltRoll>));
    t.push_back(field(s, "Olhar para a câmera",
                      "Quanto a pupila pode sair do centro do olho e ainda contar como olhando para a lente.",
                      at<&S::face, &Face::gazeTolerance>));
    t.push_back(field(s, "Margem para rosto cortado",
                      "Fração da imagem. Se o rosto encostar nesta borda, entra em Rosto cortado.",
                      at<&S::face, &Face::edgeMargin>));
    t.push_back(field(s, "Horizonte torto (graus)",
                      "Inclinação mínima para marcar a foto. 6 = só desníveis claros.",
                      at<&S::face, &Face::horizonDegrees>));

    s = Section::duplicate;
    t.push_back(field(s, "Quão parecida para ser quase idêntica", "Quanto menor, mais igual precisa ser.",
                      at<&S::duplicate, &Duplicate::sceneDistance>));
    t.push_back(field(s, "Quão igual para ser a mesma foto",
                      "Abaixo disto conta como cópia, mesmo se a data for outra.",
                      at<&S::duplicate, &Duplicate::identicalDistance>));
    t.push_back(field(s, "Intervalo máximo entre fotos (segundos)",
                      "Para quase idêntica, as duas precisam ter sido tiradas neste tempo.",
                      at<&S::duplicate, &Duplicate::maxSeconds>));

    s = Section::burst;
    t.push_back(field(s, "Intervalo máximo entre fotos (segundos)",
                      "Fotos neste intervalo, da mesma cena, entram na mesma rajada.",
                      at<&S::burst, &Burst::window>));
    t.push_back(field(s, "Quão parecida a cena precisa ser",
                      "Distância máxima da cena para entrar na mesma rajada.",
                      at<&S::burst, &Burst::sceneDistance>));
    t.push_back(field(s, "Folga para classificar o grupo",
                      "Multiplicador da janela de tempo. Em geral não precisa mudar.",
                      at<&S::burst, &Burst::spanMultiplier>));

    s = Section::people;
    t.push_back(field(s, "Quão parecido o rosto precisa ser",
                      "Aumentar junta mais fotos na mesma pessoa. Diminuir separa melhor.",
                      at<&S::people, &People::faceDistance>));

    s = Section::score;
    t.push_back(field(s, "Importância da nitidez", "Peso da nitidez na nota da melhor foto.",
                      at<&S::score, &Score::sharpnessWeight>));
    t.push_back(field(s, "Importância dos olhos abertos", "Peso dos olhos abertos na nota da melhor foto.",
                      at<&S::score, &Score::openEyesWeight>));
    t.push_back(field(s, "Importância do sorriso", "Peso da expressão na nota da melhor foto.",
                      at<&S::score, &Score::smileWeight>));
    t.push_back(field(s, "Importância da qualidade do rosto", "Peso do modelo de qualidade de retrato.",
                      at<&S::score, &Score::captureQualityWeight>));
    t.push_back(field(s, "Importância de olhar para a câmera", "Peso do olhar na nota da melhor foto.",
                      at<&S::score, &Score::lookingWeight>));
    t.push_back(field(s, "Importância da pose da cabeça", "Peso de estar de frente vs perfil.",
                      at<&S::score, &Score::poseWeight>));
    // An empty caption means no caption line, because labelBlock in the row widgets adds one only
    // for non-empty text.
    t.push_back(field(s, "Nota se estiver sorrindo", "", at<&S::score, &Score::smileWhenSmiling>));
    t.push_back(field(s, "Nota se a expressão for mista", "Quando uns sorriem e outros não.",
                      at<&S::score, &Score::smileWhenMixed>));
    t.push_back(field(s, "Nota se a expressão for neutra", "", at<&S::score, &Score::smileWhenNeutral>));
    t.push_back(field(s, "Nota se for careta ou falando", "", at<&S::score, &Score::smileWhenUnwanted>));
    t.push_back(
        field(s, "Nota se a expressão for desconhecida", "", at<&S::score, &Score::smileWhenUnknown>));
    t.push_back(
        field(s, "Nota dos olhos se não houver rosto", "", at<&S::score, &Score::openEyesWhenNoFace>));
    t.push_back(field(s, "Nota dos olhos se a foto estiver desfocada", "",
                      at<&S::score, &Score::openEyesWhenBlurry>));
    t.push_back(
        field(s, "Nota dos olhos se estiver incerto", "", at<&S::score, &Score::openEyesWhenUncertain>));
    t.push_back(field(s, "Qualidade do rosto se não houver leitura", "",
                      at<&S::score, &Score::captureQualityWhenMissing>));
    t.push_back(field(s, "Penalidade se o rosto estiver cortado", "0,90 = perde 10% da nota.",
                      at<&S::score, &Score::croppedPenalty>));
    t.push_back(field(s, "Penalidade se o horizonte estiver torto", "0,92 = perde 8% da nota.",
                      at<&S::score, &Score::tiltedPenalty>));

    // Every row of this section except the group thumbnail size passes an empty caption, so each
    // shows as a bare label beside its field.
    s = Section::ui;
    t.push_back(field(s, "Largura da janela", "", at<&S::ui, &Screen::windowWidth>));
    t.push_back(field(s, "Altura da janela", "", at<&S::ui, &Screen::windowHeight>));
    t.push_back(field(s, "Largura mínima da lista", "", at<&S::ui, &Screen::sidebarMinWidth>));
    t.push_back(field(s, "Largura ideal da lista", "", at<&S::ui, &Screen::sidebarIdealWidth>));
    t.push_back(field(s, "Largura máxima da lista", "", at<&S::ui, &Screen::sidebarMaxWidth>));
    t.push_back(field(s, "Tamanho da miniatura na lista", "", at<&S::ui, &Screen::sidebarThumbSize>));
    t.push_back(field(s, "Tamanho da miniatura da rajada", "Miniaturas do grupo no painel da análise.",
                      at<&S::ui, &Screen::groupThumbSize>));
    t.push_back(field(s, "Largura máxima do menu de filtros", "", at<&S::ui, &Screen::filterPickerMaxWidth>));
    t.push_back(
        field(s, "Largura máxima da escolha de pessoa", "", at<&S::ui, &Screen::personPickerMaxWidth>));
    t.push_back(field(s, "Largura da barra de progresso", "", at<&S::ui, &Screen::progressWidth>));
    t.push_back(field(s, "Largura mínima da lupa", "", at<&S::ui, &Screen::loupeMinWidth>));
    t.push_back(field(s, "Altura mínima da lupa", "", at<&S::ui, &Screen::loupeMinHeight>));
    t.push_back(field(s, "Largura mínima do painel", "", at<&S::ui, &Screen::panelMinWidth>));
    t.push_back(field(s, "Largura ideal do painel", "", at<&S::ui, &Screen::panelIdealWidth>));
    t.push_back(field(s, "Largura máxima do painel", "", at<&S::ui, &Screen::panelMaxWidth>));

    s = Section::processing;
    t.push_back(field(s, "RAW: analisar a prévia JPEG embutida (bem mais rápido)",
                      at<&S::processing, &Processing::useEmbeddedRawPreview>, false));
    // Here the caption goes fifth, so toggleRow stacks it under the switch instead of returning
    // the bare switch.
    t.push_back(field(s, "Usar processador e GPU juntos na análise",
                      at<&S::processing, &Processing::spreadVisionAcrossDevices>, false,
                      "Esta versão analisa só no processador: ligada ou desligada, a análise tem a mesma "
                      "velocidade."));
    t.push_back(field(s, "Tamanho máximo da imagem na análise",
                      "Lado maior em pixels. Menor = analisa mais rápido.",
                      at<&S::processing, &Processing::analysisMaxDimension>));
    t.push_back(field(s, "Redução ao abrir RAW",
                      "Só quando a prévia embutida estiver desligada ou for pequena. 1,0 = tamanho original.",
                      at<&S::processing, &Processing::rawScaleFactor>));
    t.push_back(field(s, "Tamanho máximo da lupa (pixels)",
                      "Pré-visualização grande. Valores altos usam mais memória.",
                      at<&S::processing, &Processing::previewMaxPixel>));
    t.push_back(field(s, "Tamanho da miniatura", "Miniatura da lista.",
                      at<&S::processing, &Processing::thumbnailPointSize>));
    t.push_back(field(s, "Escala da miniatura", "1 = tela normal. 2 = tela HiDPI (escala 200%).",
                      at<&S::processing, &Processing::thumbnailScale>));
    t.push_back(field(s, "Rosto pequeno demais na análise",
                      "Se o rosto for menor que isto, o app recorta e relê em close-up.",
                      at<&S::processing, &Processing::minFaceDimension>));
    t.push_back(field(s, "Tamanho do close-up do rosto",
                      "Lado maior do recorte reenviado à detecção de rosto.",
                      at<&S::processing, &Processing::faceRecropSize>));

    // The export section comes last and holds only basic switches, so it lists all four whether or
    // not showAdvanced is set.
    s = Section::export_;
    t.push_back(field(s, "Levar o RAW junto quando a marca for JPEG",
                      at<&S::export_, &Export::includeRawPairs>, false));
    t.push_back(field(s, "Juntar RAW+JPEG com o mesmo nome (analisa só o JPEG)",
                      at<&S::export_, &Export::pairRawWithJpeg>, false));
    t.push_back(field(s, "Enviar estrelas e bandeira para o Lightroom",
                      at<&S::export_, &Export::sendRatingsToLightroom>, false));
    t.push_back(field(s, "Ao só copiar/mover, abrir o Lightroom na pasta",
                      at<&S::export_, &Export::openInLightroom>, false));
    return t;
}

}  // namespace

// The accessors only take a field's address; nothing is written through it here.
double SettingsRow::numericValue(const AnalysisSettings& settings) const {
    // A number accessor wins. Otherwise the result is the whole number converted to double, which
    // is itself 0 for rows without one. For a whole-number row holding 7 the result is 7.0; for a
    // toggle or special row it is 0.0.
    if (number) return *number(const_cast<AnalysisSettings&>(settings));
    return static_cast<double>(wholeValue(settings));
}

// Reads only the whole-number accessor, so a double row yields 0 here, not a truncated value.
std::int64_t SettingsRow::wholeValue(const AnalysisSettings& settings) const {
    return wholeNumber ? *wholeNumber(const_cast<AnalysisSettings&>(settings)) : 0;
}

// A null accessor yields false, so every row that is not a switch reads as off.
bool SettingsRow::toggleValue(const AnalysisSettings& settings) const {
    return toggle ? *toggle(const_cast<AnalysisSettings&>(settings)) : false;
}

namespace SettingsRows {

const std::vector<SettingsRow>& all() {
    // A function-local static is built on the first call, with its initialization guarded by the
    // language against concurrent first calls, and it lives until exit. The rows therefore never
    // move, which lets of() and the row widgets keep raw pointers to them.
    static const std::vector<SettingsRow> table = buildTable();
    return table;
}

// Keeps table order and returns pointers into the static table, so no row is copied. A section
// whose rows are all advanced yields an empty list when showAdvanced is false. The people section,
// whose single row is a number row, is one such case.
std::vector<const SettingsRow*> of(SettingsSection section, bool showAdvanced) {
    std::vector<const SettingsRow*> out;
    for (const SettingsRow& r : all())
        if (r.section == section && (showAdvanced || !r.advanced)) out.push_back(&r);
    return out;
}

}  // namespace SettingsRows

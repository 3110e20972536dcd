/*
 * Builds one widget on the canvas surface that shows every kit view and the themed standard Qt
 * controls in two columns, with a full-width welcome view below them. makeKitGallery puts small
 * helper builders together: row packs widgets into a left-aligned horizontal strip, text makes
 * themed labels, and SymbolSheet and Swatches paint the icon and colour grids directly. Each child
 * ends up parented through the layouts, so the caller owns only the returned widget.
 */
#include "kit_gallery.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "settings/pt_br_number.h"
#include "ui/kit/action_chip.h"
#include "ui/kit/brand_mark.h"
#include "ui/kit/brand_welcome.h"
#include "ui/kit/color.h"
#include "ui/kit/color_label_dot.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/icons.h"
#include "ui/kit/key_cap.h"
#include "ui/kit/marks_badge.h"
#include "ui/kit/panel_heading.h"
#include "ui/kit/photo_state_color.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/spinner.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"

namespace {

// Margins are zero and each widget is vertically centred. The trailing stretch takes the spare
// width, so the widgets pack to the left instead of spreading out. An empty list gives a box whose
// layout can be filled later, which is how the spinner strip is built.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets) layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return box;
}

// The style is applied with an explicit weight before the tone is set. The overload below fills in
// the weight for callers that don't give one.
QLabel* text(const QString& s, TextStyle style, TextTone tone, FontWeight weight) {
    auto* label = new QLabel(s);
    Theme::setTextStyle(label, style, weight);
    Theme::setTone(label, tone);
    return label;
}

// The weight comes from Theme::defaultWeight for the style. With no arguments the label is callout
// text in the secondary tone.
QLabel* text(const QString& s, TextStyle style = TextStyle::callout, TextTone tone = TextTone::secondary) {
    return text(s, style, tone, Theme::defaultWeight(style));
}

// The whole symbol set, each in textSecondary with its name below.
class SymbolSheet : public QWidget {
  public:
    // The sheet is eight cells of 118 × 58 across, and the row count is rounded up. For example,
    // 20 names give (20 + 7) / 8 = 3 rows, so the height is 174 px. This must match the cell grid
    // in paintEvent or the last row is clipped.
    SymbolSheet() { setFixedSize(8 * 118, ((Icons::names().size() + 7) / 8) * 58); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(Theme::font(TextStyle::caption2));
        const QStringList names = Icons::names();
        // Cell i sits in column i % 8 and row i / 8, the same grid that the constructor sized.
        for (int i = 0; i < names.size(); ++i) {
            const QRectF cell((i % 8) * 118, (i / 8) * 58, 118, 58);
            // The 24 × 24 icon is centred horizontally, 4 px below the top of the cell.
            Icons::paint(painter, QRectF(cell.center().x() - 12, cell.top() + 4, 24, 24), names[i],
                         Color::textPrimary());
            painter.setPen(Color::textTertiary());
            // The name starts 32 px down. The icon ends at 4 + 24 = 28 px, which leaves a 4 px
            // gap. The text is inset 2 px on each side.
            painter.drawText(cell.adjusted(2, 32, -2, 0), Qt::AlignHCenter | Qt::AlignTop, names[i]);
        }
    }
};

// Swatches of the palette and of the three photo states.
class Swatches : public QWidget {
  public:
    // There are 16 squares at a 34 px pitch, so the width is 544. The height of 30 holds the 28 px
    // squares.
    Swatches() { setFixedSize(16 * 34, 30); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The three items differ only in their eye flags (none set, uncertain eyes, closed eyes),
        // so photoStateColor gives one colour per state.
        PhotoItem good, warn, bad;
        warn.hasUncertainEyes = true;
        bad.hasClosedEyes = true;
        const QColor colors[] = {
            Color::brandGold(),     Color::brandGoldLight(), Color::brandInk(),     Color::canvas(),
            Color::panel(),         Color::panelRaised(),    Color::hairline(),     Color::textPrimary(),
            Color::textSecondary(), Color::textTertiary(),   Color::good(),         Color::warn(),
            Color::bad(),           photoStateColor(good),   photoStateColor(warn), photoStateColor(bad)};
        // The count of 16 has to match the length of the colour array and the fixed width from the
        // constructor.
        for (int i = 0; i < 16; ++i) painter.fillRect(QRectF(i * 34, 0, 28, 28), colors[i]);
    }
};

// Builds four 14 px label dots, 7 px apart. They are used as the content of the 6–9 chip instead
// of text.
QWidget* colourDots() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    for (ColorLabel label : {ColorLabel::red, ColorLabel::yellow, ColorLabel::green, ColorLabel::blue})
        layout->addWidget(new ColorLabelDot(label, 14));
    return box;
}

}  // namespace

// The 24 px grid margin keeps the top-left corner bare, so the gallery tests can sample pixel (4,
// 4) and expect the canvas colour there.
QWidget* makeKitGallery() {
    auto* gallery = new QWidget;
    gallery->setObjectName(QStringLiteral("kitGallery"));
    Theme::setSurface(gallery, Surface::canvas);
    auto* grid = new QGridLayout(gallery);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(14);

    auto* left = new QVBoxLayout;
    left->setSpacing(14);
    left->addWidget(new PanelHeading(QStringLiteral("MARCA")));
    // The brand mark appears at four sizes, next to the name and a line whose count goes through
    // formatCount.
    left->addWidget(
        row({new BrandMark(26), new BrandMark(36), new BrandMark(56), new BrandMark(88),
             text(QStringLiteral("Vantelio"), TextStyle::headline, TextTone::primary, FontWeight::semibold),
             text(formatCount(1234) + QStringLiteral(" fotos · 12 de out. de 2024"))},
            14));
    left->addWidget(new PanelHeading(QStringLiteral("TECLAS E CHIPS")));
    left->addWidget(row(
        {new KeyCap(QStringLiteral("P")), new KeyCap(QStringLiteral("X")), new KeyCap(QStringLiteral("1–5")),
         new KeyCap(QStringLiteral("Espaço")), new KeyCap(QStringLiteral("⇧")),
         new KeyCap(QStringLiteral("↵")), new KeyCap(QStringLiteral("?"))},
        8));
    // This chip is shown active and with an action attached. The auto-advance chip below is active
    // but has no action, so both variants appear.
    auto* picked = new ActionChip(QStringLiteral("P"), QStringLiteral("Sinalizada"));
    picked->setActive(true);
    picked->setAction([] {});
    auto* advance = new ActionChip(QStringLiteral("⇧"), QStringLiteral("Avanço automático"));
    advance->setActive(true);
    left->addWidget(row({picked, new ActionChip(QStringLiteral("X"), QStringLiteral("Rejeitar")),
                         new ActionChip(QStringLiteral("U"), QStringLiteral("Limpar")),
                         new ActionChip(QStringLiteral("1–5"), new RatingStars(3, 14, [](int) {}))},
                        8));
    // This row covers a chip holding a widget instead of text, and a chip with std::nullopt for
    // its key.
    left->addWidget(row({new ActionChip(QStringLiteral("6–9"), colourDots()), advance,
                         new ActionChip(QStringLiteral("Espaço"), QStringLiteral("Zoom")),
                         new ActionChip(std::nullopt, QStringLiteral("Sem tecla"))},
                        8));
    left->addWidget(new PanelHeading(QStringLiteral("MARCAS")));
    left->addWidget(row({new RatingStars(2, 6), new RatingStars(4, 9), new RatingStars(3, 14),
                         new RatingStars(5, 17), new RatingStars(0, 17)}));
    left->addWidget(row({new MarksBadge(ui_test::markedPhoto(true, false, 4, ColorLabel::green)),
                         new MarksBadge(ui_test::markedPhoto(true, true, 2, std::nullopt)),
                         new MarksBadge(ui_test::markedPhoto(false, false, 0, ColorLabel::purple)),
                         new MarksBadge(ui_test::markedPhoto(false, false, 5, std::nullopt)),
                         new ColorLabelDot(ColorLabel::red, 11), new ColorLabelDot(ColorLabel::yellow, 11),
                         new ColorLabelDot(ColorLabel::green, 11), new ColorLabelDot(ColorLabel::blue, 11),
                         new ColorLabelDot(ColorLabel::purple, 11)}));
    left->addWidget(new PanelHeading(QStringLiteral("CONTROLES")));
    auto* on = new ToggleSwitch(QStringLiteral("Procurar atualizações sozinho (1x por dia)"));
    on->setChecked(true);
    auto* mini = new ToggleSwitch(QStringLiteral("Caixas"));
    Theme::setControlSize(mini, ControlSize::mini);
    // The spinner strip starts from an empty row and receives one spinner per control size through
    // its layout.
    auto* spinners = row({}, 10);
    for (ControlSize size :
         {ControlSize::mini, ControlSize::small, ControlSize::regular, ControlSize::large}) {
        auto* spinner = new Spinner;
        Theme::setControlSize(spinner, size);
        spinners->layout()->addWidget(spinner);
    }
    left->addWidget(row({on, new ToggleSwitch(QStringLiteral("Desligado")), mini, spinners}));
    auto* prominent = new QPushButton(QStringLiteral("Pré-selecionar"));
    Theme::setButtonRole(prominent, ButtonRole::prominent);
    auto* link = new QPushButton(QStringLiteral("Começar do zero…"));
    Theme::setButtonRole(link, ButtonRole::link);
    auto* disabled = new QPushButton(QStringLiteral("Procurar agora"));
    // A disabled button sits beside the prominent and link roles, so all the button states appear
    // in one row.
    disabled->setEnabled(false);
    left->addWidget(row({new QPushButton(QStringLiteral("Cancelar")), prominent, disabled, link}));
    auto* checked = new QCheckBox(QStringLiteral("Olhos fechados"));
    checked->setChecked(true);
    auto* radio = new QRadioButton(QStringLiteral("Copiar"));
    radio->setChecked(true);
    left->addWidget(row({checked, new QCheckBox(QStringLiteral("Fotos com sorriso")), radio,
                         new QRadioButton(QStringLiteral("Mover"))}));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 16);
    slider->setValue(7);
    slider->setFixedWidth(160);
    auto* progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(42);
    progress->setFixedWidth(80);
    // The field's text uses a comma as the decimal separator.
    auto* field = new QLineEdit(QStringLiteral("0,25"));
    field->setFixedWidth(90);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Copiar"), QStringLiteral("Mover")});
    left->addWidget(row(
        {slider, progress, text(QStringLiteral("Olhos e foco 12/48"), TextStyle::caption), field, combo}));
    // The stretch at the end holds the left column's rows at the top.
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(new PanelHeading(QStringLiteral("TEXTOS")));
    right->addWidget(text(QStringLiteral("Triagem concluída · Casamento Ana e Leo"), TextStyle::callout,
                          TextTone::accent, FontWeight::semibold));
    right->addWidget(
        row({text(QStringLiteral("Título"), TextStyle::title2, TextTone::primary, FontWeight::semibold),
             text(QStringLiteral("Manchete"), TextStyle::headline, TextTone::primary),
             text(QStringLiteral("Corpo"), TextStyle::body, TextTone::primary),
             text(QStringLiteral("Chamada"), TextStyle::callout, TextTone::secondary),
             text(QStringLiteral("Legenda"), TextStyle::caption, TextTone::tertiary),
             text(QStringLiteral("Configuração com erro"), TextStyle::headline, TextTone::orange)}));
    right->addWidget(new Swatches);
    right->addWidget(new SymbolSheet);
    auto* welcomes = new QHBoxLayout;
    auto* compact =
        new BrandWelcome(true, QStringLiteral("Nenhuma foto aberta."), QStringLiteral("Abrir pasta…"), [] {});
    Theme::setSurface(compact, Surface::panel);
    welcomes->addWidget(compact);
    auto* empty = new EmptyState(QStringLiteral("line.3.horizontal.decrease.circle"),
                                 QStringLiteral("Nenhuma foto neste filtro"),
                                 QStringLiteral("Nenhuma imagem corresponde a “Olhos fechados”."));
    Theme::setSurface(empty, Surface::panel);
    welcomes->addWidget(empty);
    // The stretch factor 1 gives the welcome and empty-state pair whatever height is left in the
    // right column.
    right->addLayout(welcomes, 1);

    // Row 0 holds the two columns. The full welcome view spans both columns in row 1, and its
    // minimum height of 360 keeps it from being squeezed.
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    auto* full =
        new BrandWelcome(false,
                         QStringLiteral("Triagem para casamento e evento. Abra uma pasta de JPEG ou RAW "
                                        "para começar."),
                         QStringLiteral("Abrir pasta…"), [] {});
    full->setMinimumHeight(360);
    grid->addWidget(full, 1, 0, 1, 2);
    return gallery;
}

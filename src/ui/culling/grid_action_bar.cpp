/*
 * Builds the bar under the culling grid: chips that mark or open the current photo, a legend, a
 * photo count and a slider for thumbnail size. The chips act on the model directly. refresh
 * mirrors the current photo's pick, reject and rating in the chips, and runs on every selection or
 * item change. The slider writes the thumbnail size preference on user changes only; setThumbSize
 * brings it in line without writing back.
 */
#include "ui/culling/grid_action_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "library/library_model.h"
#include "settings/pt_br_number.h"
#include "ui/culling/grid_geometry.h"
#include "ui/kit/action_chip.h"
#include "ui/kit/color.h"
#include "ui/kit/preferences.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/sideways_scroll_area.h"
#include "ui/kit/theme.h"

namespace {

// The two marks the legend explains: the issue dot and the pick bar.
class LegendMark final : public QWidget {
  public:
    enum class Kind { dot, bar };
    explicit LegendMark(Kind kind) : m_kind(kind) {
        // The dot is 8 × 8 and the bar 14 × 3, drawn in the issue and pick colours.
        setFixedSize(kind == Kind::dot ? QSize(8, 8) : QSize(14, 3));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (m_kind == Kind::dot) {
            painter.setBrush(Color::bad());
            painter.drawEllipse(QRectF(rect()));
        } else {
            painter.fillRect(rect(), Color::brandGold());
        }
    }

  private:
    Kind m_kind;
};

QLabel* captionLabel(const QString& text, TextTone tone) {
    auto* label = new QLabel(text);
    // Plain text, so the caption is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(label, TextStyle::caption);
    Theme::setTone(label, tone);
    return label;
}

QWidget* legend() {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendMark(LegendMark::Kind::dot), 0, Qt::AlignVCenter);
    row->addWidget(captionLabel(QStringLiteral("com problema"), TextTone::secondary));
    row->addSpacing(8);
    row->addWidget(new LegendMark(LegendMark::Kind::bar), 0, Qt::AlignVCenter);
    row->addWidget(captionLabel(QStringLiteral("sinalizada"), TextTone::secondary));
    return box;
}

}  // namespace

GridActionBar::GridActionBar(LibraryModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground);
    Theme::setSurface(this, Surface::panel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(8);

    // The chips and the legend scroll sideways in a narrow window; the count and the slider stay.
    auto* chips = new SidewaysScrollArea;
    auto* content = new QWidget;
    Theme::setSurface(content, Surface::panel);
    Theme::setSurface(chips->viewport(), Surface::panel);
    auto* chipRow = new QHBoxLayout(content);
    chipRow->setContentsMargins(12, 0, 0, 0);
    chipRow->setSpacing(8);

    m_pick = new ActionChip(QStringLiteral("P"), QStringLiteral("Sinalizar"));
    // The argument tells toggleCurrent which mark to toggle: false for the pick chip, true for the
    // reject chip.
    m_pick->setAction([this] { m_model.toggleCurrent(false); });
    m_reject = new ActionChip(QStringLiteral("X"), QStringLiteral("Rejeitar"));
    m_reject->setAction([this] { m_model.toggleCurrent(true); });
    // A star click goes through setRating, which clamps it and applies it to the single selected
    // photo.
    m_stars = new RatingStars(0, 14, [this](int n) { setRating(m_model, n); });
    auto* starsChip = new ActionChip(QStringLiteral("1–5"), m_stars);
    m_loupe = new ActionChip(QStringLiteral("↵"), QStringLiteral("Abrir na lupa"));
    m_loupe->setAction([this] {
        // Each view chip only switches when the view differs, so pressing it again does nothing.
        if (m_model.viewMode() != DetailMode::loupe) m_model.setViewMode(DetailMode::loupe);
    });
    m_compare = new ActionChip(QStringLiteral("C"), QStringLiteral("Comparar"));
    m_compare->setAction([this] {
        if (m_model.viewMode() != DetailMode::compare) m_model.setViewMode(DetailMode::compare);
    });
    for (QWidget* chip :
         {static_cast<QWidget*>(m_pick), static_cast<QWidget*>(m_reject), static_cast<QWidget*>(starsChip),
          static_cast<QWidget*>(m_loupe), static_cast<QWidget*>(m_compare)})
        chipRow->addWidget(chip, 0, Qt::AlignVCenter);
    chipRow->addStretch(1);
    chipRow->addSpacing(12 - chipRow->spacing());
    chipRow->addWidget(legend(), 0, Qt::AlignVCenter);
    chips->setWidget(content);
    row->addWidget(chips, 1);
    row->addSpacing(8);
    m_count = captionLabel(countText(0), TextTone::tertiary);
    row->addWidget(m_count, 0, Qt::AlignVCenter);

    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setRange(static_cast<int>(GridGeometry::kThumbSizeMinimum),
                       static_cast<int>(GridGeometry::kThumbSizeMaximum));
    m_slider->setFixedWidth(110);
    // Without focus the slider never takes key presses, so arrow keys stay with the culling keys.
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setToolTip(QStringLiteral("Tamanho das miniaturas"));
    m_slider->setAccessibleName(QStringLiteral("Tamanho das miniaturas"));
    // The slider starts from the saved preference; the signal is connected only afterwards, so
    // this first value is not written back.
    setThumbSize(Preferences::shared().gridThumbSize());
    connect(m_slider, &QSlider::valueChanged, this,
            [](int value) { Preferences::shared().setGridThumbSize(value); });
    row->addWidget(m_slider, 0, Qt::AlignVCenter);

    connect(&m_model, &LibraryModel::selectionChanged, this, &GridActionBar::refresh);
    connect(&m_model, &LibraryModel::itemsChanged, this, &GridActionBar::refresh);
    refresh();
}

QString GridActionBar::countText(std::int64_t count) {
    return formatCount(count) + QStringLiteral(" na grade");
}

void GridActionBar::setCount(std::int64_t count) {
    m_count->setText(countText(count));
}

void GridActionBar::setThumbSize(double size) {
    // The size is first passed through usableThumbSize, then rounded to the slider's integer
    // steps.
    const int value = static_cast<int>(std::lround(GridGeometry::usableThumbSize(size)));
    if (m_slider->value() == value) return;
    // Blocking signals keeps this programmatic change out of the preference.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(value);
}

void GridActionBar::setRating(LibraryModel& model, int n) {
    const std::optional<QUuid> selection = model.selection();
    if (!selection) return;
    // Only the single selection is rated; without one, nothing happens. n is clamped to 0 to 5.
    model.toggleRating(QSet<QUuid>{*selection}, std::clamp(n, 0, 5));
}

ActionChip* GridActionBar::chip(const QString& text) const {
    // Only the four text chips are searched; the stars chip is not, and no match gives null.
    for (ActionChip* chip : {m_pick, m_reject, m_loupe, m_compare})
        if (chip->chipText() == text) return chip;
    return nullptr;
}

void GridActionBar::refresh() {
    const PhotoItem* current = m_model.currentItem();
    // Without a current photo both chips turn inactive and the stars show 0.
    m_pick->setActive(current && current->isPicked);
    m_reject->setActive(current && current->isRejected);
    m_stars->setRating(current ? static_cast<int>(current->rating) : 0);
}

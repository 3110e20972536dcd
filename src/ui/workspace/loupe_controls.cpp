/*
 * Builds the loupe's zoom controls and places them by hand through ActionBarLayout. The zoom-out
 * button, slider, percentage and zoom-in button form one chip whose slider can shorten, and each
 * visible one of Ajustar, Rosto and Caixas is a chip of its own. present() pushes state in from
 * the loupe while m_updating is set, so the changes it makes to the slider and switch emit nothing
 * back. User actions become signals, with the slider's 0 … kSliderSteps position mapped onto the
 * last presented scale range. arrange() fits everything into m_available and caches the result in
 * m_size, which sizeHint returns.
 */
#include "ui/workspace/loupe_controls.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"
#include "ui/workspace/action_bar_layout.h"

namespace {

constexpr int kGroupSpacing = 10;  // between the controls of the zoom group
// Fixed width of the percentage label, counted in both of the zoom chip's widths so a changing
// percentage never resizes the group.
constexpr int kPercentWidth = 44;

QPushButton* iconButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    Theme::setButtonRole(button, ButtonRole::plain);
    button->setIcon(Icons::icon(symbol, Color::textPrimary()));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

QPushButton* textButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    Theme::setButtonRole(button, ButtonRole::plain);
    Theme::setTextStyle(button, TextStyle::callout);
    return button;
}

}  // namespace

LoupeControls::LoupeControls(QWidget* parent)
    : QWidget(parent),
      m_zoomOut(iconButton(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Diminuir zoom"), this)),
      m_slider(new QSlider(Qt::Horizontal, this)),
      m_percent(new QLabel(this)),
      m_zoomIn(iconButton(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Aumentar zoom"), this)),
      m_fit(textButton(QStringLiteral("Ajustar"), this)),
      m_face(textButton(QStringLiteral("Rosto"), this)),
      m_boxes(new ToggleSwitch(QStringLiteral("Caixas"), this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Integer steps stand for the scale range; present() and the valueChanged handler convert
    // between the two.
    m_slider->setRange(0, kSliderSteps);
    m_slider->setAccessibleName(QStringLiteral("Zoom"));
    m_percent->setFixedWidth(kPercentWidth);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::setTextStyle(m_percent, TextStyle::caption);
    Theme::setTone(m_percent, TextTone::white);
    Theme::setTone(m_fit, TextTone::white);
    Theme::setTone(m_face, TextTone::white);
    Theme::setControlSize(m_boxes, ControlSize::mini);
    Theme::setTone(m_boxes, TextTone::white);
    Theme::setTextStyle(m_boxes, TextStyle::callout);

    connect(m_zoomOut, &QPushButton::clicked, this, &LoupeControls::zoomOutClicked);
    connect(m_zoomIn, &QPushButton::clicked, this, &LoupeControls::zoomInClicked);
    connect(m_fit, &QPushButton::clicked, this, &LoupeControls::fitClicked);
    connect(m_face, &QPushButton::clicked, this, &LoupeControls::faceClicked);
    connect(m_boxes, &ToggleSwitch::toggled, this, [this](bool on) {
        if (!m_updating) Q_EMIT boxesToggled(on);
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (m_updating) return;
        // Linear from step to scale: with m_min 1, m_max 8 and v 500, the scale is 1 + 7·500/1000
        // = 4.5.
        Q_EMIT sliderMoved(m_min + (m_max - m_min) * v / kSliderSteps);
    });
    arrange();
}

void LoupeControls::present(const LoupePresenter::Controls& c, double scale, double minScale, double maxScale,
                            bool faceBoxes) {
    // Set before any setter below so the handlers above ignore the signals those setters cause;
    // cleared before arrange().
    m_updating = true;
    m_min = minScale;
    m_max = maxScale;
    m_zoomOut->setEnabled(c.zoomOutEnabled);
    m_zoomIn->setEnabled(c.zoomInEnabled);
    m_fit->setEnabled(c.fitEnabled);
    // Visibility is set before arrange(), which leaves hidden controls out of the layout.
    m_face->setVisible(c.showsFaceControls);
    m_boxes->setVisible(c.showsFaceControls);
    m_boxes->setChecked(faceBoxes);
    m_percent->setText(c.percent);
    const double span = maxScale - minScale;
    // Inverse of the sliderMoved mapping, rounded: scale 4.5 in 1 … 8 gives (3.5/7)·1000 = 500. A
    // zero or negative span puts the slider at 0.
    m_slider->setValue(span > 0 ? static_cast<int>(std::lround((scale - minScale) / span * kSliderSteps))
                                : 0);
    m_updating = false;
    arrange();
}

void LoupeControls::setAvailableWidth(int width) {
    // An unchanged width skips the relayout.
    if (m_available == width) return;
    m_available = width;
    arrange();
}

QSize LoupeControls::sizeHint() const {
    // Returns the size arrange() cached; nothing is measured here.
    return m_size;
}

namespace {

int hintWidth(const QWidget* widget) {
    return widget->sizeHint().width();
}

}  // namespace

void LoupeControls::arrange() {
    // The chips: the zoom group (folding to a short slider), then each shown control.
    const int buttons = hintWidth(m_zoomOut) + hintWidth(m_zoomIn) + kPercentWidth + 3 * kGroupSpacing;
    // Unfolded with the full slider and folded with the short one: buttons 120 gives 260 and 184.
    std::vector<ActionBarLayout::Chip> chips{{buttons + kSliderWidth, buttons + kShortSliderWidth}};
    std::vector<QWidget*> alone;
    for (QWidget* w : std::initializer_list<QWidget*>{m_fit, m_face, m_boxes}) {
        // Hidden controls get no chip, so places[i + 1] lines up with alone[i].
        if (w->isHidden()) continue;
        alone.push_back(w);
        chips.push_back({hintWidth(w), hintWidth(w)});
    }
    int chipHeight = 0;
    // The tallest control's hint sets one height for every chip.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_zoomOut, m_slider, m_percent, m_zoomIn, m_fit, m_face, m_boxes})
        chipHeight = std::max(chipHeight, w->sizeHint().height());
    // Fold order {0}: only the zoom chip may fold, which shortens its slider.
    const ActionBarLayout layout = ActionBarLayout::arrange(chips, {0}, m_available, chipHeight);

    const auto place = [](QWidget* w, int x, const QRect& chip, int width) {
        const int height = w->sizeHint().height();
        // Centres the control vertically in its chip and returns the next x, one gap past it.
        w->setGeometry(x, chip.top() + (chip.height() - height) / 2, width, height);
        return x + width + kGroupSpacing;
    };
    const QRect& zoom = layout.places[0];
    int x = place(m_zoomOut, zoom.left(), zoom, hintWidth(m_zoomOut));
    // The slider's width follows the zoom chip's fold flag.
    x = place(m_slider, x, zoom, layout.folded[0] ? kShortSliderWidth : kSliderWidth);
    x = place(m_percent, x, zoom, kPercentWidth);
    place(m_zoomIn, x, zoom, hintWidth(m_zoomIn));
    int right = zoom.right();
    for (std::size_t i = 0; i < alone.size(); ++i) {
        const QRect& chip = layout.places[i + 1];
        // Each control outside the group takes its chip's full width.
        place(alone[i], chip.left(), chip, chip.width());
        right = std::max(right, chip.right());
    }
    m_rows = layout.rows;
    // QRect::right() is one less than the edge, hence the +1 before the padding; the height comes
    // from the layout's rows.
    const QSize size(right + 1 + ActionBarLayout::kPadding, layout.height);
    if (size != m_size) {
        m_size = size;
        // Only a changed size asks the parent layout to recompute.
        updateGeometry();
    }
    resize(m_size);
    update();
}

QString LoupeControls::percentText() const {
    return m_percent->text();
}

void LoupeControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One row is a capsule; wrapped rows keep the ends of one.
    const auto shape = [this](const QRectF& r) {
        // One row is a capsule. Wrapped rows use a rounded rectangle whose radius is half a row
        // height, so the ends keep the capsule's curve.
        return m_rows == 1 ? Shapes::capsule(r)
                           : Shapes::continuousRect(r, ActionBarLayout::kRowHeight / 2.0);
    };
    painter.fillPath(shape(QRectF(rect())), Color::black(0.5));
    painter.setPen(QPen(Color::white(0.12), 1));
    // Inset by the stroke width so the 1-pixel border stays inside the widget.
    painter.drawPath(shape(Shapes::insetForStroke(QRectF(rect()), 1)));
}

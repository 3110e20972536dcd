#include "ui/workspace/loupe_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"

namespace {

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
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    m_slider->setRange(0, kSliderSteps);
    m_slider->setFixedWidth(140);
    m_slider->setAccessibleName(QStringLiteral("Zoom"));
    m_percent->setFixedWidth(44);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::setTextStyle(m_percent, TextStyle::caption);
    Theme::setTone(m_percent, TextTone::white);
    Theme::setTone(m_fit, TextTone::white);
    Theme::setTone(m_face, TextTone::white);
    Theme::setControlSize(m_boxes, ControlSize::mini);
    Theme::setTone(m_boxes, TextTone::white);
    Theme::setTextStyle(m_boxes, TextStyle::callout);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_zoomOut, m_slider, m_percent, m_zoomIn, m_fit, m_face, m_boxes})
        row->addWidget(w, 0, Qt::AlignVCenter);

    connect(m_zoomOut, &QPushButton::clicked, this, &LoupeControls::zoomOutClicked);
    connect(m_zoomIn, &QPushButton::clicked, this, &LoupeControls::zoomInClicked);
    connect(m_fit, &QPushButton::clicked, this, &LoupeControls::fitClicked);
    connect(m_face, &QPushButton::clicked, this, &LoupeControls::faceClicked);
    connect(m_boxes, &ToggleSwitch::toggled, this, [this](bool on) {
        if (!m_updating) Q_EMIT boxesToggled(on);
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (m_updating) return;
        Q_EMIT sliderMoved(m_min + (m_max - m_min) * v / kSliderSteps);
    });
}

void LoupeControls::present(const LoupePresenter::Controls& c, double scale, double minScale, double maxScale,
                            bool faceBoxes) {
    m_updating = true;
    m_min = minScale;
    m_max = maxScale;
    m_zoomOut->setEnabled(c.zoomOutEnabled);
    m_zoomIn->setEnabled(c.zoomInEnabled);
    m_fit->setEnabled(c.fitEnabled);
    m_face->setVisible(c.showsFaceControls);
    m_boxes->setVisible(c.showsFaceControls);
    m_boxes->setChecked(faceBoxes);
    m_percent->setText(c.percent);
    const double span = maxScale - minScale;
    m_slider->setValue(span > 0 ? static_cast<int>(std::lround((scale - minScale) / span * kSliderSteps))
                                : 0);
    m_updating = false;
    adjustSize();
}

QString LoupeControls::percentText() const {
    return m_percent->text();
}

void LoupeControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = Shapes::capsule(QRectF(rect()));
    painter.fillPath(capsule, Color::black(0.5));
    painter.setPen(QPen(Color::white(0.12), 1));
    painter.drawPath(Shapes::capsule(Shapes::insetForStroke(QRectF(rect()), 1)));
}

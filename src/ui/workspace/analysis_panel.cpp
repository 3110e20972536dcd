/*
 * Shows one photo's technical details and rebuilds its whole content widget whenever the photo,
 * the people, their avatars or the analysis settings change. The constructor connects those
 * signals to rebuild(). setItem() stores the new row and skips the rebuild when only the user's
 * marks changed. buildContent() puts the header, badges and duplicate box first, then one body
 * chosen by AnalysisPresenter::body. The add* helpers each append one section to the same column,
 * parented to the content widget so the section goes away with it. A rebuild adds the new content
 * before handing the old one to retireContent.
 */
#include "ui/workspace/analysis_panel.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/face_metrics.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "settings/analysis_store.h"
#include "ui/kit/color.h"
#include "ui/kit/hairline.h"
#include "ui/kit/person_avatars.h"
#include "ui/kit/person_face.h"
#include "ui/kit/shapes.h"
#include "ui/kit/spinner.h"
#include "ui/kit/system_color.h"
#include "ui/kit/theme.h"
#include "ui/workspace/analysis_presenter.h"
#include "ui/workspace/eye_teaching_presenter.h"
#include "ui/workspace/focused_face.h"
#include "ui/workspace/painted_text.h"
#include "ui/workspace/retire_content.h"
#include "ui/workspace/tinted_button.h"

namespace {

// Plain-text format keeps file names and person names from being read as rich text. Word wrap lets
// long values break inside the panel's width.
QLabel* text(const QString& value, TextStyle style, QWidget* parent, TextTone tone = TextTone::primary,
             FontWeight weight = FontWeight::regular) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Theme::setTextStyle(label, style, weight);
    Theme::setTone(label, tone);
    return label;
}

// A text in one of the standard colours of the panel's warnings.
PaintedText* coloured(const QString& value, TextStyle style, const QColor& color, QWidget* parent,
                      FontWeight weight = FontWeight::regular) {
    // Unlike text(), the colour here is fixed by the caller rather than taken from the theme's
    // tones.
    return new PaintedText(value, Theme::font(style, weight), color, parent);
}

QPushButton* link(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    Theme::setButtonRole(button, ButtonRole::link);
    Theme::setTextStyle(button, TextStyle::caption);
    // A click takes no focus: no focus frame stays on the link, and the
    // rebuilt panel has no focus to hand on.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A row with zero margins lines up with the column's edges. Callers add their own stretch.
QHBoxLayout* row(int spacing = 8) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

// A measure: its label and value side by side, or, when the two do not fit
// the width together, the value on a line of its own under the label, so
// that a value is never broken in the middle.
class MeasureRow final : public QWidget {
  public:
    // The label does not wrap, so it keeps its natural width. The right-aligned value takes the
    // remaining stretch.
    MeasureRow(const QString& label, const QString& value, QWidget* parent)
        : QWidget(parent),
          m_label(text(label, TextStyle::callout, this)),
          m_value(text(value, TextStyle::callout, this, TextTone::secondary)),
          m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        m_label->setWordWrap(false);
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(kGap);
        m_layout->addWidget(m_label, 0, Qt::AlignLeft | Qt::AlignTop);
        m_layout->addWidget(m_value, 1);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The value is measured as one unbroken line of its text, not by its sizeHint, because it
        // is a wrapping label. For example, a label of 80, the gap of 12 and a value of 50 need
        // 142, so a width of 140 stacks the two.
        const int together = m_label->sizeHint().width() + kGap +
                             QFontMetrics(m_value->font()).horizontalAdvance(m_value->text());
        const bool sideBySide = together <= width();
        const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The early return keeps the layout from being reset on every resize that doesn't cross
        // the threshold.
        if (m_layout->direction() == direction) return;
        m_layout->setDirection(direction);
        // When stacked, the value sits only 2 px under its label.
        m_layout->setSpacing(sideBySide ? kGap : kStackedGap);
    }

  private:
    static constexpr int kGap = 12;
    static constexpr int kStackedGap = 2;

    QLabel* m_label;
    QLabel* m_value;
    QBoxLayout* m_layout;
};

// The box about the photo's near-identical twin: system purple at 0.12.
class DuplicateBox final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A rounded rectangle of radius 8 over the whole widget. The box's own layout draws its
        // children on top.
        painter.fillPath(Shapes::continuousRect(QRectF(rect()), 8),
                         Color::withOpacity(SystemColor::purple(), 0.12));
    }
};

}  // namespace

// The services are held by value, while the focused face is held by reference and must outlive the
// panel.
AnalysisPanel::AnalysisPanel(const WorkspaceServices& services, FocusedFace& focus, const PhotoItem& item,
                             QWidget* parent)
    : QWidget(parent), m_services(services), m_focus(focus), m_item(item), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Each connection uses this panel as its context, so it ends when the panel is destroyed. Any
    // of these signals rebuilds the whole content.
    connect(&AnalysisStore::shared(), &AnalysisStore::settingsChanged, this, &AnalysisPanel::rebuild);
    connect(&services.model, &LibraryModel::peopleChanged, this, &AnalysisPanel::rebuild);
    connect(&services.avatars, &PersonAvatars::avatarsChanged, this, &AnalysisPanel::rebuild);
    // Builds the first content at once, so the panel is never empty after construction.
    rebuild();
}

// The user's marks are not shown here, but the AI pick drives the "IA" badge. So a marks-only
// change still rebuilds when isAIPicked differs, and any change to a different photo always
// rebuilds.
void AnalysisPanel::setItem(const PhotoItem& item, RowChanges changed) {
    // The automatic pick is a mark the badges show.
    const bool onlyUserMarks = item.id == m_item.id && changed == RowChanges(RowChange::marks) &&
                               item.isAIPicked == m_item.isAIPicked;
    // The row is stored even without a rebuild, so later rebuilds and recordLesson() use the fresh
    // data.
    m_item = item;
    if (!onlyUserMarks) rebuild();
}

void AnalysisPanel::rebuild() {
    // The new content is on screen before the old one goes, so the scroll
    // position of the verdict panel holding it stays where the user left it.
    QWidget* old = m_content;
    m_content = buildContent();
    m_layout->addWidget(m_content);
    // A widget added to an already visible parent stays hidden until it is shown explicitly.
    if (isVisible()) m_content->show();
    // Retiring comes last. Until then the old content is still in the layout, which keeps the
    // holder's height and scroll position from collapsing.
    if (old) retireContent(m_layout, old);
}

void AnalysisPanel::recordLesson(bool closed) {
    // Records the lesson for the photo as it is now, including any marks stored without a rebuild.
    m_services.model.recordEyeLesson(m_item, closed);
}

QWidget* AnalysisPanel::buildContent() {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The file name and the capture time can be selected with the mouse so the user can copy them.
    QLabel* name = text(FileUrl::lastPathComponent(m_item.url), TextStyle::headline, content);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(name);
    if (const auto time = m_item.captureTimeText()) {
        QLabel* when = text(*time, TextStyle::subheadline, content, TextTone::secondary);
        when->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(when);
    }

    auto* stateColumn = new QVBoxLayout;
    stateColumn->setSpacing(8);
    std::vector<PaintedText::Piece> badges;
    // Each badge becomes one coloured piece drawn by a single PaintedText.
    for (const auto& badge : AnalysisPresenter::badges(m_item)) badges.push_back({badge.title, badge.color});
    stateColumn->addWidget(PaintedText::badges(
        std::move(badges), Theme::font(TextStyle::caption, FontWeight::semibold), content));
    if (m_item.duplicateMatch) {
        auto* box = new DuplicateBox(content);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(10, 10, 10, 10);
        boxColumn->setSpacing(8);
        boxColumn->addWidget(coloured(ImageAnalysis::duplicateNote(*m_item.duplicateMatch),
                                      TextStyle::callout, SystemColor::purple(), box, FontWeight::semibold));
        QPushButton* other = link(QStringLiteral("Mostrar a outra foto"), box);
        const QUuid otherID = m_item.duplicateMatch->otherID;
        LibraryModel& model = m_services.model;
        // The lambda holds the model by reference and the id by value, not the panel, so it does
        // not depend on this content still existing.
        connect(other, &QPushButton::clicked, this, [&model, otherID] {
            // The other photo may have left the library (moved away): select only one
            // that is there.
            if (model.row(otherID)) model.setSelection(otherID);
        });
        auto* linkRow = row();
        linkRow->addWidget(other);
        linkRow->addStretch(1);
        boxColumn->addLayout(linkRow);
        stateColumn->addWidget(box);
    }
    column->addLayout(stateColumn);

    // `body` checks error first, then analyzing, then a finished analysis, so only one body is
    // shown.
    switch (AnalysisPresenter::body(m_item)) {
        case AnalysisPresenter::Body::error:
            // Dereferencing is sound here because Body::error is chosen only when analysisError is
            // set.
            column->addWidget(
                coloured(*m_item.analysisError, TextStyle::body, SystemColor::orange(), content));
            break;
        case AnalysisPresenter::Body::analyzing: {
            auto* progress = row();
            auto* spinner = new Spinner(content);
            Theme::setControlSize(spinner, ControlSize::small);
            progress->addWidget(spinner);
            progress->addWidget(
                text(QStringLiteral("Analisando…"), TextStyle::callout, content, TextTone::secondary));
            progress->addStretch(1);
            column->addLayout(progress);
            break;
        }
        case AnalysisPresenter::Body::analysis:
            // These four sections assume a finished analysis, which Body::analysis guarantees.
            // addMeasurements and addFaces dereference it.
            addMeasurements(column, content);
            addPeople(column, content);
            addFaces(column, content);
            addEyeTeaching(column, content);
            break;
        case AnalysisPresenter::Body::nothing:
            break;
    }
    return content;
}

void AnalysisPanel::addMeasurements(QVBoxLayout* column, QWidget* parent) {
    const ImageAnalysis& a = *m_item.analysis;
    // One row per measure: the label at its own width, the value in the rest,
    // or under the label when the two cannot share the line.
    auto* table = new QVBoxLayout;
    table->setSpacing(8);
    // The weights in the labels come from the score settings, one reason a settings change
    // rebuilds the panel.
    for (const auto& measure :
         AnalysisPresenter::measurementRows(a, AnalysisStore::shared().settings().score))
        table->addWidget(new MeasureRow(measure.label, measure.value, parent));
    column->addLayout(table);
    // The orange note appears only when the presenter returns one, under the table.
    if (const auto note = AnalysisPresenter::blurryClosedEyesNote(a))
        column->addWidget(coloured(*note, TextStyle::caption, SystemColor::orange(), parent));
}

void AnalysisPanel::addPeople(QVBoxLayout* column, QWidget* parent) {
    LibraryModel& model = m_services.model;
    const std::vector<PersonCluster> people = model.people(m_item);
    // With no people, the section adds nothing, not even its hairline or heading.
    if (people.empty()) return;
    column->addWidget(new Hairline(Qt::Horizontal, parent));
    column->addWidget(text(QStringLiteral("Pessoas"), TextStyle::subheadline, parent, TextTone::primary,
                           FontWeight::semibold));
    for (const PersonCluster& person : people) {
        auto* line = row();
        // Shows the person's current avatar at 28 px. A change of avatars rebuilds the panel
        // through avatarsChanged.
        line->addWidget(new PersonFace(m_services.avatars.avatar(person.id), 28, parent), 0,
                        Qt::AlignVCenter);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(
            text(AnalysisPresenter::personLine(person), TextStyle::caption, parent, TextTone::secondary));
        // The eye text appears only when the person's eye state in this photo is known.
        if (const auto eyes = AnalysisPresenter::personEyes(FaceMetrics::personEyeState(person, m_item)))
            words->addWidget(coloured(eyes->text, TextStyle::caption2, eyes->color, parent));
        line->addLayout(words, 1);
        QPushButton* filter = link(QStringLiteral("Filtrar"), parent);
        const QUuid id = person.id;
        // The button captures only the model and the person's id, so it never reaches into the
        // panel.
        connect(filter, &QPushButton::clicked, this, [&model, id] { model.selectPerson(id); });
        line->addWidget(filter, 0, Qt::AlignVCenter);
        column->addLayout(line);
    }
}

void AnalysisPanel::addFaces(QVBoxLayout* column, QWidget* parent) {
    const ImageAnalysis& a = *m_item.analysis;
    if (a.faces.empty()) return;
    LibraryModel& model = m_services.model;
    column->addWidget(new Hairline(Qt::Horizontal, parent));
    column->addWidget(text(QStringLiteral("Rostos"), TextStyle::subheadline, parent, TextTone::primary,
                           FontWeight::semibold));
    for (std::size_t i = 0; i < a.faces.size(); ++i) {
        const FaceMeasurement& face = a.faces[i];
        auto* faceColumn = new QVBoxLayout;
        faceColumn->setSpacing(6);
        // Faces are numbered from 1 in the order the analysis lists them.
        faceColumn->addWidget(text(AnalysisPresenter::faceLine(face, static_cast<int>(i) + 1, a),
                                   TextStyle::caption, parent, TextTone::primary, FontWeight::semibold));
        for (const EyeMeasurement& eye : face.eyes)
            faceColumn->addWidget(
                text(AnalysisPresenter::eyeLine(eye, face, a.sharpness), TextStyle::caption, parent));
        auto* actions = row();
        QPushButton* show = link(QStringLiteral("Mostrar rosto"), parent);
        const QUuid faceID = face.id;
        // Puts the face into the shared FocusedFace, through which the loupe shows it.
        connect(show, &QPushButton::clicked, this, [this, faceID] { m_focus.setValue(faceID); });
        actions->addWidget(show);
        // The "see photos" link appears only when the model ties this face to a person. Its label
        // carries that person's name.
        if (const auto person = model.person(face.id)) {
            QPushButton* photos = link(QStringLiteral("Ver fotos de ") + person->name, parent);
            const QUuid personID = person->id;
            connect(photos, &QPushButton::clicked, this,
                    [&model, personID] { model.selectPerson(personID); });
            actions->addWidget(photos);
        }
        actions->addStretch(1);
        faceColumn->addLayout(actions);
        column->addLayout(faceColumn);
    }
}

void AnalysisPanel::addEyeTeaching(QVBoxLayout* column, QWidget* parent) {
    // The whole block is skipped unless EyeTeachingPresenter shows it for this photo.
    if (!EyeTeachingPresenter::isShown(m_item)) return;
    const ClosedEyesSettings& closedEyes = AnalysisStore::shared().settings().closedEyes;
    // The correction is computed once and tints both buttons, so the two tints come from the same
    // state.
    const auto correction = EyeTeachingPresenter::correction(closedEyes, m_item);

    auto* block = new QVBoxLayout;
    block->setSpacing(8);
    block->addWidget(new Hairline(Qt::Horizontal, parent));
    block->addWidget(text(QStringLiteral("Ensinar olhos"), TextStyle::subheadline, parent, TextTone::primary,
                          FontWeight::semibold));
    block->addWidget(
        text(EyeTeachingPresenter::explanation(closedEyes), TextStyle::caption, parent, TextTone::secondary));
    auto* buttons = row();
    auto* open =
        new TintedButton(QStringLiteral("Olhos abertos"), EyeTeachingPresenter::openTint(correction), parent);
    auto* closed = new TintedButton(QStringLiteral("Olhos fechados"),
                                    EyeTeachingPresenter::closedTint(correction), parent);
    // "Olhos abertos" records false and "Olhos fechados" records true.
    connect(open, &QAbstractButton::clicked, this, [this] { recordLesson(false); });
    connect(closed, &QAbstractButton::clicked, this, [this] { recordLesson(true); });
    buttons->addWidget(open);
    buttons->addWidget(closed);
    buttons->addStretch(1);
    block->addLayout(buttons);
    // The threshold status is read from the same closed-eyes settings as the explanation above it.
    block->addWidget(text(EyeTeachingPresenter::thresholdStatus(closedEyes, m_item), TextStyle::caption,
                          parent, TextTone::secondary));
    column->addLayout(block);
}

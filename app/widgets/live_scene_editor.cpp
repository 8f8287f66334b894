/*
 * Builds a panel of two stacked sections, a foldable sources area that the owner fills and the
 * frame gap sliders, and redraws them from three pieces of state: the fold flag, the link flag and
 * the four gaps. A toggle flips its flag first and then redraws from it; setGaps stores new values
 * and recreates the sliders. A slider move travels the other way: it updates that slider and
 * passes its side and value to onGapChanged, while gaps_ stays as setGaps left it.
 */
#include "app/widgets/live_scene_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_text.h"

namespace {

// One slider to build: its label, which also ends its object name, the side reported to the owner,
// and the slot of gaps_ it starts from.
struct SceneEditorGapRow {
    const char* label;
    LiveSceneEditor::GapSide side;
    int index;   // into top, bottom, left, right
};

// Index 0 is the top gap, so with gaps 12, 20, 30 and 40 the linked slider starts at 12 and the
// other three wait unseen in gaps_.
constexpr SceneEditorGapRow kSceneEditorLinked[] = {{"All", LiveSceneEditor::GapSide::all, 0}};
constexpr SceneEditorGapRow kSceneEditorSides[] = {{"Top", LiveSceneEditor::GapSide::top, 0},
                                                   {"Bottom", LiveSceneEditor::GapSide::bottom, 1},
                                                   {"Left", LiveSceneEditor::GapSide::left, 2},
                                                   {"Right", LiveSceneEditor::GapSide::right, 3}};

QString sceneEditorGapText(double value) { return QStringLiteral("%1 px").arg(qRound(value)); }

} // namespace

LiveSceneEditor::LiveSceneEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveSceneEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sourcesSection());
    column->addWidget(gapSection());
    column->addStretch(1);
    // Must come after both sections, since it uses the header, body and link button they create.
    refreshHeaders();
}

QWidget* LiveSceneEditor::sourcesSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    sourcesHeader_ = new QToolButton(section);
    sourcesHeader_->setObjectName(QStringLiteral("sceneEditorSourcesHeader"));
    sourcesHeader_->setText(QStringLiteral("SOURCES"));
    sourcesHeader_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sourcesHeader_->setAutoRaise(true);
    sourcesHeader_->setCursor(Qt::PointingHandCursor);
    connect(sourcesHeader_, &QToolButton::clicked, this, &LiveSceneEditor::toggleSources);
    column->addWidget(sourcesHeader_);
    sourcesBody_ = new QWidget(section);
    sourcesBody_->setObjectName(QStringLiteral("sceneEditorSources"));
    auto* body = new QVBoxLayout(sourcesBody_);
    body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sourcesBody_);
    return section;
}

QWidget* LiveSceneEditor::gapSection()
{
    const ZqColors& c = ZqColors::of(this);
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(section);
    title->setText(QStringLiteral("FRAME GAP"));
    ZqText::section(c).applyTo(title);
    head->addWidget(title, 1);
    linkButton_ = new QToolButton(section);
    linkButton_->setObjectName(QStringLiteral("sceneEditorGapLink"));
    linkButton_->setAutoRaise(true);
    linkButton_->setCheckable(true);
    linkButton_->setCursor(Qt::PointingHandCursor);
    // A click has already flipped the checkable button by itself; refreshHeaders then sets it from
    // gapLinked_, so the flag decides. setChecked does not emit clicked, so this cannot loop.
    connect(linkButton_, &QToolButton::clicked, this, &LiveSceneEditor::toggleGapLink);
    head->addWidget(linkButton_);
    column->addLayout(head);
    gapRows_ = new QVBoxLayout;
    gapRows_->setSpacing(2);
    column->addLayout(gapRows_);
    rebuildGapRows();
    return section;
}

void LiveSceneEditor::rebuildGapRows()
{
    // takeAt only detaches the item, so the widget and the item are deleted separately. The widget
    // goes at once: pointers from gapSlider die here, and onGapChanged must not lead back to
    // setGaps while a slider is still emitting.
    while (QLayoutItem* item = gapRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto add = [this](const SceneEditorGapRow& row) {
        const QString label = QString::fromLatin1(row.label);
        auto* slider = new ZqSliderRow(label, gaps_[std::size_t(row.index)], 0, kGapMax, this);
        slider->setObjectName(QStringLiteral("sceneEditorGap") + label);
        // As many divisions as pixels in the range, 100 over 0 to 100, makes one step one pixel.
        slider->setDivisions(int(kGapMax));
        slider->setValueText(sceneEditorGapText(gaps_[std::size_t(row.index)]));
        const GapSide side = row.side;
        connect(slider, &ZqSliderRow::changed, this, [this, slider, side](double value) {
            slider->setValue(value);
            slider->setValueText(sceneEditorGapText(value));
            if (onGapChanged)
                onGapChanged(side, value);
        });
        gapRows_->addWidget(slider);
    };
    if (gapLinked_)
        for (const SceneEditorGapRow& row : kSceneEditorLinked)
            add(row);
    else
        for (const SceneEditorGapRow& row : kSceneEditorSides)
            add(row);
}

void LiveSceneEditor::refreshHeaders()
{
    const ZqColors& c = ZqColors::of(this);
    const QColor muted = ZqText::color(c.textMuted);
    sourcesHeader_->setIcon(
        ZqIcon(sourcesExpanded_ ? ZqIcon::Glyph::chevronDown : ZqIcon::Glyph::chevronRight).toIcon(14, muted));
    sourcesBody_->setVisible(sourcesExpanded_);
    linkButton_->setChecked(gapLinked_);
    linkButton_->setIcon(ZqIcon(ZqIcon::Glyph::lock).toIcon(14, gapLinked_ ? ZqText::color(c.accent) : muted));
    linkButton_->setToolTip(gapLinked_ ? QStringLiteral("Set each side apart") : QStringLiteral("One gap for all sides"));
}

void LiveSceneEditor::setGaps(double top, double bottom, double left, double right)
{
    gaps_ = {top, bottom, left, right};
    rebuildGapRows();
}

QStringList LiveSceneEditor::gapLabels() const
{
    QStringList labels;
    // Layout order is the shown order; cutting the prefix turns "sceneEditorGapTop" back into
    // "Top".
    for (int i = 0; i < gapRows_->count(); ++i)
        if (auto* row = qobject_cast<ZqSliderRow*>(gapRows_->itemAt(i)->widget()))
            labels << row->objectName().mid(QStringLiteral("sceneEditorGap").size());
    return labels;
}

ZqSliderRow* LiveSceneEditor::gapSlider(const QString& label) const
{
    // Null when that slider is not there now, such as "Top" while the sides are linked. "Link"
    // gives null too: the link button bears that name but is no ZqSliderRow.
    return findChild<ZqSliderRow*>(QStringLiteral("sceneEditorGap") + label);
}

void LiveSceneEditor::toggleSources()
{
    sourcesExpanded_ = !sourcesExpanded_;
    refreshHeaders();
}

void LiveSceneEditor::toggleGapLink()
{
    gapLinked_ = !gapLinked_;
    rebuildGapRows();
    refreshHeaders();
}

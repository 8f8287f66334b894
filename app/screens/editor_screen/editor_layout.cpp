/*
 * Builds the editor page's widget tree from the state as it is at that moment. build() chooses the
 * wide or narrow arrangement and puts the app bar over the body, which is assembled from the
 * canvas, preview bar, timeline, input list, open panel and toolkit. Texts and check marks are set
 * while building, and no code here updates them later. User actions travel back to the
 * EditorScreen through callbacks that hold a QPointer, so a late callback does not touch a screen
 * that is gone.
 */
#include "app/screens/editor_screen/editor_layout.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/models/project_type_config.h"
#include "app/screens/editor_screen/editor_audio_panel.h"
#include "app/screens/editor_screen/editor_canvas_area.h"
#include "app/screens/editor_screen/editor_panel_host.h"
#include "app/screens/editor_screen/editor_panel_slot.h"
#include "app/screens/editor_screen/editor_preview_control.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_selection.h"
#include "app/screens/editor_screen/resolution_selector.h"
#include "app/screens/editor_screen/step_durations.h"
#include "app/screens/editor_screen/steps_timeline.h"
#include "app/screens/editor_screen/toolkit_bar.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/button_text.h"
#include "app/widgets/expandable_input_list.h"
#include "app/widgets/video_edit_panel/media_panel_rules.h"

namespace {
using Panel = EditorScreen::Panel;

QLabel* badge(QWidget* parent, const QString& text, const QString& objectName)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    const ThemeColors& c = AppTheme::current().colors;
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 8px;"
                                        " font-size: 12px; font-weight: 600; }")
                             .arg(c.primaryContainer.name(), c.onPrimaryContainer.name()));
    return label;
}

QLabel* iconText(QWidget* parent, const QString& icon, const QString& text, const QString& objectName)
{
    auto* label = new QLabel(icon + QStringLiteral("  ") + text, parent);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("font-size: 12px;"));
    return label;
}

QFrame* rule(QWidget* parent, bool vertical)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QString outputSize(const ProjectModel& project)
{
    return QStringLiteral("%1x%2").arg(project.effectiveWidth()).arg(project.effectiveHeight());
}

QWidget* canvasColumn(EditorScreen& screen, QWidget* parent)
{
    const TemplateJson& body = screen.currentStep().template_.json;
    // A 1080x1920 template gives 0.5625; a height of 0 cannot be divided by, so 16:9 stands in.
    const double aspect = body.height > 0 ? double(body.width) / body.height : 16.0 / 9.0;
    // The area's constructor makes the page's canvas box its own child, so Qt deletes the box
    // along with the area unless the box has been given another parent first.
    auto* area = new EditorCanvasArea(screen.canvasBox(), aspect, parent);
    return area;
}

QWidget* statusStrip(EditorScreen& screen, QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("editorStatusStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 4, 12, 6);
    row->setSpacing(18);
    const ProjectModel& project = screen.project();
    row->addWidget(iconText(strip, QStringLiteral("⏱"),
                            QStringLiteral("Duration: ") + StepDurations::formatClock(screen.getStepDuration()),
                            QStringLiteral("statusDuration")));
    row->addWidget(iconText(strip, QStringLiteral("▭"), outputSize(project), QStringLiteral("statusSize")));
    row->addWidget(iconText(strip, QStringLiteral("☰"),
                            QStringLiteral("Step %1/%2").arg(screen.state().currentStepIndex + 1).arg(project.steps.size()),
                            QStringLiteral("statusStep")));
    row->addStretch(1);
    // The graphics decode status slot stays empty: graphics are never decoded ahead.
    auto* gfxStatus = new QWidget(strip);
    gfxStatus->setObjectName(QStringLiteral("gfxStatus"));
    row->addWidget(gfxStatus);
    return strip;
}

// Makes one row per input and a single ExpandableInputList shared by all of them. The loop puts
// that editor below the selected row; when no row matches, it goes after the last one, so it has a
// place in the layout either way.
QWidget* inputList(EditorScreen& screen, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("inputListSlot"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    auto* title = new QLabel(QStringLiteral("Inputs"), box);
    QFont tf = title->font();
    tf.setPixelSize(15);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    column->addWidget(title);
    QPointer<EditorScreen> self(&screen);
    auto& inputs = screen.currentStep().inputs();
    const std::optional<int> selected = screen.state().selectedInputIndex;
    // The last callback answers true once the page is gone, so a path then counts as still named
    // by the project.
    auto* editor = new ExpandableInputList(
        inputs,
        [self](int index) {
            if (self)
                self->selection().onInputChanged(index);
        },
        selected,
        [self](std::optional<int> index) {
            if (self)
                self->selectInput(index);
        },
        screen.project().id,
        [self](double sec) {
            if (self)
                runReported(self->previewControl().seekCanvasToClip(sec), self.data(), "[Editor]");
        },
        [self](const QString& path) { return !self || MediaPanelRules::projectNamesPath(self->project(), path); },
        box);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const TemplateInput& input = inputs[i];
        QString kind = QStringLiteral("text");
        if (input.type == InputType::video)
            kind = input.audioMuted ? QStringLiteral("media, muted") : QStringLiteral("media");
        else if (input.type == InputType::sticker)
            kind = QStringLiteral("sticker");
        else if (input.type == InputType::audio)
            kind = QStringLiteral("audio");
        auto* row = new QPushButton(ButtonText::literal(QStringLiteral("%1. %2 (%3)").arg(i + 1).arg(input.displayName, kind)), box);
        row->setObjectName(QStringLiteral("inputRow%1").arg(i));
        row->setCheckable(true);
        row->setChecked(selected == int(i));
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 10px; }"));
        // selected is captured by value, as it was when the list was built. With input 1 selected,
        // a click on its own row passes nullopt and clears the selection, while a click on the row
        // of input 2 passes 2.
        QObject::connect(row, &QPushButton::clicked, box, [self, i, selected] {
            if (self)
                self->selectInput(selected == int(i) ? std::nullopt : std::optional<int>(int(i)));
        });
        column->addWidget(row);
        // The edit panel opens under the row it edits.
        if (selected == int(i))
            column->addWidget(editor, 1);
    }
    // Covers an empty selection and also an index the loop never reached, such as 5 with three
    // inputs; without this the editor would sit in the box outside the layout.
    if (!selected || *selected < 0 || *selected >= int(inputs.size()))
        column->addWidget(editor, 1);
    if (!selected)
        column->addStretch(1);
    return box;
}

// The open panel (none, or one of audio, logo, ticker, L-band, sticker, timestamp), with
// the values the page hands it.
struct PanelSpec {
    // Null when no panel is open; wideBody() then shows the input list in its place.
    QWidget* widget = nullptr;
    // Stretch factor in narrowBody()'s column, set against the canvas and the input list.
    // wideBody() ignores it and gives any panel 1.
    int narrowWeight = 3;
};

// Yields one panel at most. A widget from the panel host comes first; without one, the flags are
// tested in a fixed order and the first one set wins, so with logoPanelOpen and stickerPanelOpen
// both set the logo slot is shown. With no flag set the widget stays null.
PanelSpec openPanel(EditorScreen& screen, QWidget* parent)
{
    EditorScreenState& s = screen.state();
    // These weights repeat the ones returned further down, 1 for audio, 4 for the L-band and 3 for
    // the rest, so a hosted panel gets the same room as its slot. Change both together.
    if (QWidget* hosted = screen.panelHost().attach(parent))
        return {hosted, s.audioEditTrack ? 1 : (s.lbandPanelOpen ? 4 : 3)};
    const ProjectModel& project = screen.project();
    const QString step = QStringLiteral("Step: %1").arg(s.currentStepIndex + 1);
    QPointer<EditorScreen> self(&screen);
    // Makes the close callback for one panel. The inner lambda copies self and panel, so it can
    // outlive this function.
    auto closer = [self](Panel panel) {
        return [self, panel] {
            if (self)
                self->closePanel(panel);
        };
    };
    if (s.audioEditTrack)
        return {EditorAudioPanel::panelFor(screen, parent), 1};
    if (s.logoPanelOpen)
        return {new EditorPanelSlot(QStringLiteral("logoPanelSlot"), QStringLiteral("Logo"),
                                    {QStringLiteral("Project: ") + project.name, step}, closer(Panel::logo), parent)};
    if (s.scrollPanelOpen)
        return {new EditorPanelSlot(QStringLiteral("scrollPanelSlot"), QStringLiteral("Ticker and exclusive band"),
                                    {QStringLiteral("Project: ") + project.name, step,
                                     QStringLiteral("Ticker: ") + project.scrollText.value_or(QString())},
                                    closer(Panel::scroll), parent)};
    if (s.lbandPanelOpen) {
        // The band sizes follow the first step's template whichever step is selected, while the
        // sticker panel below uses the current step. front() needs a project with at least one
        // step.
        const TemplateJson& first = project.steps.front().template_.json;
        // Null when lookup() has no row for this size; both figures then show as 0 px.
        const ProjectTypeConfig* row = ProjectTypeConfig::lookup(first.width, first.height);
        return {new EditorPanelSlot(QStringLiteral("lbandPanelSlot"), QStringLiteral("Ads"),
                                    {QStringLiteral("Project: ") + project.name, step,
                                     QStringLiteral("L-band column: %1 px").arg(row ? row->lbandColumnWidth : 0),
                                     QStringLiteral("Bottom band: %1 px").arg(row ? row->bottomBandHeight : 0),
                                     QStringLiteral("Canvas bridge: %1").arg(s.bridge ? QStringLiteral("ready") : QStringLiteral("none"))},
                                    closer(Panel::lband), parent),
                4};
    }
    if (s.stickerPanelOpen) {
        const TemplateJson& body = screen.currentStep().template_.json;
        return {new EditorPanelSlot(QStringLiteral("stickerPanelSlot"), QStringLiteral("Stickers"),
                                    {step, QStringLiteral("Template: %1 x %2").arg(body.width).arg(body.height),
                                     QStringLiteral("Step length: ") + StepDurations::formatDuration(screen.getStepDuration()),
                                     QStringLiteral("Stickers: %1").arg(screen.currentStep().stickers.size())},
                                    closer(Panel::sticker), parent)};
    }
    if (s.timestampPanelOpen)
        return {new EditorPanelSlot(QStringLiteral("timestampPanelSlot"), QStringLiteral("Timestamp"),
                                    {QStringLiteral("Project: ") + project.name, step,
                                     QStringLiteral("Making pictures: %1").arg(s.tsGenerating ? QStringLiteral("yes") : QStringLiteral("no"))},
                                    closer(Panel::timestamp), parent)};
    return {};
}

QWidget* wideBody(EditorScreen& screen, QWidget* parent)
{
    auto* body = new QWidget(parent);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QWidget(body);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    // The only stretched item in this column: the widgets below keep their preferred height and
    // the canvas takes what is left.
    leftColumn->addWidget(canvasColumn(screen, left), 1);
    leftColumn->addWidget(screen.previewControl().buildPreviewLaunchBar(left));
    leftColumn->addWidget(new StepsTimeline(screen, left));
    leftColumn->addWidget(statusStrip(screen, left));
    // Three parts here against two for the right column: about 600 and 400 px of a 1000 px row, as
    // far as minimum sizes allow.
    row->addWidget(left, 3);
    row->addWidget(rule(body, true));
    auto* right = new QWidget(body);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(new ToolkitBar(screen.toolkitItems(), ToolkitItem::Style::row, right));
    PanelSpec panel = openPanel(screen, right);
    // The panel takes the input list's place, so the list is not even created while a panel is
    // open.
    if (!panel.widget)
        rightColumn->addWidget(inputList(screen, right), 1);
    else
        rightColumn->addWidget(panel.widget, 1);
    row->addWidget(right, 2);
    return body;
}

// Stacks everything in one column. Unlike wideBody(), it shows the input list only while an input
// is selected, and it can show the list and a panel together, since neither excludes the other.
QWidget* narrowBody(EditorScreen& screen, QWidget* parent)
{
    const EditorScreenState& s = screen.state();
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool keyboard = EditorLayout::kKeyboardOpen;
    // The stretch factors divide the height left by the fixed items. Without the keyboard, in an
    // edit mode with the input list at 3 and no panel, the canvas at 2 gets about two fifths; next
    // to an L-band panel at 4 alone it gets a third.
    column->addWidget(canvasColumn(screen, body), keyboard ? 5 : (s.isAnyEditMode() ? 2 : 3));
    if (!keyboard) {
        column->addWidget(screen.previewControl().buildPreviewLaunchBar(body));
        column->addWidget(rule(body, false));
    }
    // The timeline goes while an edit mode is on, which leaves its height to the stretched items.
    if (!keyboard && !s.isAnyEditMode())
        column->addWidget(new StepsTimeline(screen, body));
    if (s.selectedInputIndex)
        column->addWidget(inputList(screen, body), keyboard ? 5 : 3);
    PanelSpec panel = openPanel(screen, body);
    if (panel.widget)
        column->addWidget(panel.widget, panel.narrowWeight);
    column->addWidget(new ToolkitBar(screen.toolkitItems(), ToolkitItem::Style::bar, body));
    return body;
}
} // namespace

// The bar is made without a parent and belongs to the caller until it is reparented, as build()
// does. The click handlers use the bar as their context, so the connections end with it.
QWidget* EditorLayout::buildAppBar(EditorScreen& screen, bool wide)
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("editorAppBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 6, 12, 6);
    QPointer<EditorScreen> self(&screen);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("editorBack"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    QObject::connect(back, &QToolButton::clicked, bar, [self] {
        if (self)
            runReported(self->requestClose(), self.data(), "[Editor]");
    });
    row->addWidget(back);
    // In the narrow bar this stretch and the one before the export button hold the selector, badge
    // and save button in the middle. The wide bar has only the later stretch, so they stay at the
    // left.
    if (!wide)
        row->addStretch(1);
    row->addWidget(new ResolutionSelector(screen, bar));
    if (wide) {
        row->addWidget(rule(bar, true));
        auto* name = new QLabel(bar);
        name->setObjectName(QStringLiteral("editorProjectName"));
        QFont f = name->font();
        f.setPixelSize(16);
        f.setWeight(QFont::DemiBold);
        name->setFont(f);
        // Measured after setFont(), because where the name is cut to fit 420 px depends on the
        // font in use. The tool tip keeps the full name.
        name->setText(name->fontMetrics().elidedText(screen.project().name, Qt::ElideRight, 420));
        name->setToolTip(screen.project().name);
        row->addWidget(name);
    }
    // Step indexes start at 0, so index 0 reads "Step-1".
    row->addWidget(badge(bar, QStringLiteral("Step-%1").arg(screen.state().currentStepIndex + 1), QStringLiteral("stepBadge")));
    auto* save = new QToolButton(bar);
    save->setObjectName(QStringLiteral("saveProjectButton"));
    save->setText(QStringLiteral("💾"));
    save->setToolTip(QStringLiteral("Save project to file"));
    save->setAutoRaise(true);
    QObject::connect(save, &QToolButton::clicked, bar, [self] {
        if (self)
            runReported(self->saveProjectToFile(), self.data(), "[Editor]");
    });
    row->addWidget(save);
    row->addStretch(1);
    auto* exportButton = new QPushButton(QStringLiteral("⇪  Export"), bar);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    if (wide) {
        const ThemeColors& c = AppTheme::current().colors;
        exportButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 18px;"
                                                   " padding: 8px 18px; font-weight: 600; }")
                                        .arg(c.primary.name(), c.onPrimary.name()));
    } else {
        exportButton->setFlat(true);
    }
    QObject::connect(exportButton, &QPushButton::clicked, bar, [self] {
        if (self)
            runReported(self->validateAndExport(), self.data(), "[Editor]");
    });
    row->addWidget(exportButton);
    return bar;
}

QWidget* EditorLayout::build(EditorScreen& screen)
{
    const bool wide = screen.isWide();
    // The page becomes a child of the screen but is neither put into a layout of the screen nor
    // shown here; that is left to the caller.
    auto* page = new QWidget(&screen);
    page->setObjectName(wide ? QStringLiteral("editorWide") : QStringLiteral("editorNarrow"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* bar = buildAppBar(screen, wide);
    bar->setParent(page);
    column->addWidget(bar);
    column->addWidget(rule(page, false));
    column->addWidget(wide ? wideBody(screen, page) : narrowBody(screen, page), 1);
    return page;
}

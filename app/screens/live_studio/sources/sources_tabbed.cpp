/*
 * Builds the tabbed body of the Sources panel and the pair of buttons that switch between tabs and
 * list. The view holds no live state of its own: a click writes the choice into the desk state and
 * asks the layout to rebuild, and the constructor reads that state back to decide which tab to
 * make. The choice of view is also saved with the studio preferences, while the tab handler only
 * changes the state.
 */
#include "app/screens/live_studio/sources/sources_tabbed.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/desk_tab_strip.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/scenes/scene_inspector.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// Everything is decided once, from the arguments and the desk state; to show another tab or a
// changed box count, the view has to be made again.
SourcesTabbed::SourcesTabbed(LiveStudio& screen, int sceneIndex, const LiveScene& scene, int boxCount, bool onAir,
                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcSourcesTabbed"));
    // The scene panel's sections; only the shown tab's is made, and this view holds its actions.
    QStringList ids{QStringLiteral("audio"), QStringLiteral("graphics"), QStringLiteral("layout"), QStringLiteral("boxes")};
    QStringList labels{tr("Audio"), tr("Graphics"), tr("Layout"), tr("Boxes (%1)").arg(boxCount)};
    QList<ZqIcon> icons{ZqIcon::Glyph::speaker, ZqIcon::Glyph::palette, ZqIcon::Glyph::layers, ZqIcon::Glyph::frame};
    // The ids, labels and icons are matched by position, so a tab must be added to all three lists
    // together.
    if (!scene.texts.empty()) {
        ids << QStringLiteral("text");
        labels << tr("Text");
        icons << ZqIcon::Glyph::text;
    }
    // The conditional makes a temporary string, which this reference keeps alive to the end of the
    // constructor.
    const QString& wanted = screen.state().desk.sourcesTab.isEmpty() ? QStringLiteral("boxes") : screen.state().desk.sourcesTab;
    // No choice yet means the boxes. A remembered "text" on a scene without texts shows "audio",
    // the first id; the stored choice is left alone, so the text tab returns with a scene that has
    // texts.
    shown_ = ids.contains(wanted) ? wanted : ids.first();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ZqColors& c = ZqColors::of(this);
    auto* strip = new DeskTabStrip(ids, labels, shown_, kStripH, c.accent, c.textMuted, this);
    strip->setObjectName(QStringLiteral("srcTabs"));
    strip->setIcons(icons, kTabIconPx);
    QPointer<LiveStudio> guard(&screen);
    // Captures the guarded screen and not this view, so the handler needs nothing from a view that
    // the rebuild may replace.
    strip->setOnTap([guard](const QString& id) {
        if (!guard)
            return;
        guard->state().desk.sourcesTab = id;
        guard->pcLayout().rebuild();
    });
    column->addWidget(strip);

    auto* panel = new QScrollArea(this);
    // The tab's id is part of the name, as in "src-boxes", which tells the panels of different
    // tabs apart.
    panel->setObjectName(QStringLiteral("src-") + shown_);
    panel->setWidgetResizable(true);
    panel->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(8, 8, 8, 8);
    if (shown_ == QLatin1String("layout")) {
        rows->addWidget(SceneInspector::layoutSection(screen, scene, inner, this));
    } else if (shown_ == QLatin1String("graphics")) {
        rows->addWidget(SceneInspector::graphicsSection(screen, scene, true, inner, this));
    } else if (shown_ == QLatin1String("audio")) {
        rows->addWidget(SceneInspector::audioSection(screen, scene, inner, this));
    } else if (shown_ == QLatin1String("text")) {
        rows->addWidget(SceneInspector::textSection(screen, scene, inner, this));
    } else {
        // The boxes are the remaining case. Each tile is given the scene's index and the box
        // number rather than a reference to the scene.
        rows->addWidget(DeskKit::sectionLabel(tr("Boxes"), inner));
        if (boxCount == 0)
            rows->addWidget(new ZqEmpty(ZqIcon::Glyph::inbox, tr("No boxes"), inner));
        for (int box = 0; box < boxCount; ++box)
            rows->addWidget(SceneInspector::srcBoxTile(screen, sceneIndex, box, onAir, inner));
    }
    // The stretch takes the spare height, so short content stays at the top of the resizable
    // panel.
    rows->addStretch(1);
    // The scroll area takes ownership of the widget it is given, so it has to receive the outer
    // wrapper and not the inner content.
    panel->setWidget(new ZqSectionScope(true, inner));
    column->addWidget(panel, 1);
}

// Marks the current view's button and gives each button a click that stores its view and rebuilds.
// An unset view counts as the list, whereas an unset tab counts as the boxes.
QWidget* SourcesTabbed::viewToggle(LiveStudio& screen, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("srcViewToggle"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const ZqColors& c = ZqColors::of(box);
    const QString current = screen.state().desk.sourcesView.isEmpty() ? QStringLiteral("list") : screen.state().desk.sourcesView;
    QPointer<LiveStudio> guard(&screen);
    const std::pair<QString, QString> views[] = {{QStringLiteral("tabs"), tr("Tabs")}, {QStringLiteral("list"), tr("List")}};
    for (const auto& [value, name] : views) {
        const bool on = value == current;
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("srcView.") + value);
        button->setToolTip(name);
        button->setFixedSize(26, 24);
        button->setIconSize(QSize(14, 14));
        button->setIcon(ZqIcon(value == QLatin1String("tabs") ? ZqIcon::Glyph::layers : ZqIcon::Glyph::listNumbered)
                            .toIcon(14, QColor::fromRgba(on ? c.accent : c.textMuted)));
        QColor tint = QColor::fromRgba(c.accent);
        tint.setAlphaF(0.14);
        // The button that is not current keeps a transparent border of the same width, so both
        // take equal room. The tint is written with its alpha part, as a plain RGB name would make
        // the background solid.
        button->setStyleSheet(on ? QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 5px; background: %2; }")
                                       .arg(DeskKit::css(c.accent), tint.name(QColor::HexArgb))
                                 : QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 5px; }"));
        button->setProperty("current", on);
        // A structured binding cannot be captured by a lambda before C++20, so the click gets a
        // named copy.
        const QString v = value;
        QObject::connect(button, &QToolButton::clicked, box, [guard, v] {
            if (!guard)
                return;
            // The order matters: the state is set before the preferences are saved from the desk,
            // and the rebuild comes last because it may replace these buttons.
            guard->state().desk.sourcesView = v;
            if (StudioDesk* desk = guard->deskFrame())
                desk->saveStudioPrefs();
            guard->pcLayout().rebuild();
        });
        row->addWidget(button);
    }
    return box;
}

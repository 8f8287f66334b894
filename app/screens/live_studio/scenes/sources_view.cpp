/*
 * Shows the sources of the edited scene: a head with the title, tags and buttons, and below it a
 * body from a hook or, failing that, a list built here. It plugs into KeyedPanel with three
 * overrides: key describes what is drawn, beforeRefresh points the shared state at the edited
 * scene, and build makes the widgets. They read the same LiveStudioState, so a value that build
 * starts to use belongs in key as well. The add button leads to add, which splits by mode just as
 * its label does.
 */
#include "app/screens/live_studio/scenes/sources_view.h"

#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/scenes/scene_panels.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/scenes/scene_inspector.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_tag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

// refresh is called here and could not be left to the base constructor, where virtual calls don't
// reach this class's overrides yet.
SourcesView::SourcesView(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("sourcesView"));
    refresh();
}

// Outside studio mode the dock tab is ignored. An empty label tells build to make no button at
// all, and a tab not named here falls through to the general "Add a source".
QString SourcesView::addLabel(bool studioMode, const QString& dockTab)
{
    if (!studioMode)
        return tr("Add sources");
    if (dockTab == QLatin1String("graphics") || dockTab == QLatin1String("frame"))
        return {};
    if (dockTab == QLatin1String("media"))
        return tr("Add media");
    if (dockTab == QLatin1String("text"))
        return tr("Add text");
    if (dockTab == QLatin1String("audio"))
        return tr("Add audio");
    if (dockTab == QLatin1String("stickers"))
        return tr("Add sticker");
    return tr("Add a source");
}

// Joins the selection, the scene's content and the desk's mode into one text. The scene may be
// null, so each part taken from it has a fallback.
QString SourcesView::key() const
{
    const LiveStudioState& s = screen_.state();
    const LiveScene* scene = s.editScene();
    // The bodies mark the selected item and list what the scene holds.
    const auto opt = [](const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    const QString selection = QStringList{opt(s.selWindow), opt(s.selText), opt(s.selSticker),
                                          s.canvas.tableSel.value_or(QStringLiteral("-")), QString::number(s.desk.selectedRefl),
                                          QString::number(s.desk.frameSelected), QString::number(int(s.inspector)),
                                          s.desk.audioKey.value_or(QString()), s.desk.sourcesTab, s.canvas.multiSel.empty()
                                              ? QString() : QStringList(s.canvas.multiSel.begin(), s.canvas.multiSel.end()).join(QLatin1Char(',')),
                                          QString::number(s.editLocked()), QString::number(s.portrait())}
                                  .join(QLatin1Char(','));
    // The dumped listing brings in changes inside the scene that leave its id, name and number of
    // windows the same.
    return QStringList{selection, scene ? QString::fromStdString(scene->listingJson().dump()) : QString(),QString::number(s.desk.studioMode), s.desk.dockTab, s.desk.sourcesView,
                       scene ? scene->id : QString(), scene ? scene->name : QString(),
                       QString::number(s.sceneOnAir(s.edit())), QString::number(scene ? int(scene->windows.size()) : 0)}
        .join(QLatin1Char('\x1f'));
}

void SourcesView::beforeRefresh()
{
    // Only the panel on show opens the edited scene's sources view: a parked one (the
    // portrait layout) would undo the scene tile's choice on every refresh.
    if (!isVisible())
        return;
    LiveStudioState& s = screen_.state();
    // With no scene to edit, the id chosen before is left alone.
    if (const LiveScene* scene = s.editScene())
        s.sourcesSceneId = scene->id;
}

// Builds the head from left to right, with the stretch between the titles and the buttons, then
// the body. A missing scene still gets a head, without the name.
void SourcesView::build(QWidget* content, QVBoxLayout* column)
{
    const LiveStudioState& s = screen_.state();
    const LiveScene* scene = s.editScene();
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(tr("Sources"), content);
    title->setObjectName(QStringLiteral("sourcesTitle"));
    // The colour is written into the label's style as text, so it stays as it was at this build.
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 13px; color: %1;").arg(DeskKit::css(ZqColors::of(this).text)));
    head->addWidget(title);
    if (scene) {
        auto* name = DeskKit::sectionLabel(scene->name, content);
        name->setObjectName(QStringLiteral("sourcesSceneName"));
        head->addWidget(name);
    }
    if (s.sceneOnAir(s.edit()))
        head->addWidget(new ZqTag(tr("ON AIR"), ZqTone::red, content));
    head->addStretch(1);
    const QString label = addLabel(s.desk.studioMode, s.desk.dockTab);
    if (!label.isEmpty()) {
        auto* addButton = new ZqButton(label, content);
        addButton->setObjectName(QStringLiteral("sourcesAdd"));
        addButton->setIcon(ZqIcon::Glyph::add);
        addButton->setSmall(true);
        connect(addButton, &QAbstractButton::clicked, this, &SourcesView::add);
        head->addWidget(addButton);
    }
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    // Both the hook and the widget it returns may be missing; the head is then built without a
    // toggle.
    if (!s.desk.studioMode && hooks.srcViewToggle)
        if (QWidget* toggle = hooks.srcViewToggle(content))
            head->addWidget(toggle);
    column->addWidget(DeskKit::bar(head, content));
    // Studio mode overrides the stored view. Outside it "tabs" is the one value matched, so an
    // empty or unknown view ends up as "sections".
    const QString view = s.desk.studioMode ? QStringLiteral("obs")
                                           : (s.desk.sourcesView == QLatin1String("tabs") ? QStringLiteral("tabs")
                                                                                          : QStringLiteral("sections"));
    // The hook gets the first say for all three views. Without a hook, or when it returns null,
    // the section list stands in, whichever view was asked for.
    QWidget* body = hooks.sourcesBody ? hooks.sourcesBody(view, content) : nullptr;
    if (!body)
        body = sectionList(content);
    // The stretch gives the body the height that the head leaves.
    column->addWidget(body, 1);
}

// Stacks the scene's sections in one scrolling column. Without a scene the column holds just the
// stretch, so the caller still gets a widget to place.
QWidget* SourcesView::sectionList(QWidget* parent)
{
    // The scene named in the head, never the program's when another scene is chosen.
    const LiveStudioState& s = screen_.state();
    const LiveScene* scene = s.editScene();
    auto* panel = new QScrollArea(parent);
    panel->setObjectName(QStringLiteral("sourcesList"));
    panel->setWidgetResizable(true);
    panel->setFrameShape(QFrame::NoFrame);
    // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
    auto* inner = new QWidget;
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(8, 0, 8, 8);
    rows->setSpacing(10);
    if (scene) {
        rows->addWidget(SceneInspector::layoutSection(screen_, *scene, inner, this));
        rows->addWidget(SceneInspector::graphicsSection(screen_, *scene, true, inner, this));
        rows->addWidget(SceneInspector::audioSection(screen_, *scene, inner, this));
        // The boxes get a widget of their own so they can sit 4 px apart while the sections keep
        // 10.
        auto* boxes = new QWidget(inner);
        auto* tiles = new QVBoxLayout(boxes);
        tiles->setContentsMargins(0, 0, 0, 0);
        tiles->setSpacing(4);
        tiles->addWidget(DeskKit::sectionLabel(tr("Boxes"), boxes));
        const int count = int(scene->windows.size());
        if (count == 0)
            tiles->addWidget(new ZqEmpty(ZqIcon::Glyph::inbox, tr("No boxes"), boxes));
        const bool onAir = s.sceneOnAir(s.edit());
        // Each tile is given the scene and box as indexes, not pointers, and they share the on-air
        // answer read once above.
        for (int box = 0; box < count; ++box)
            tiles->addWidget(SceneInspector::srcBoxTile(screen_, s.edit(), box, onAir, boxes));
        rows->addWidget(boxes);
        // A null text section is left out; the sections above are added without such a check.
        if (QWidget* texts = SceneInspector::textSection(screen_, *scene, inner, this))
            rows->addWidget(texts);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    // Set once the layout is in place and filled, so the scroll area sizes the finished content.
    panel->setWidget(inner);
    return panel;
}

// Handles the click on the head's add button.
void SourcesView::add()
{
    LiveStudioState& s = screen_.state();
    if (s.desk.studioMode) {
        if (const auto& hook = screen_.hooks().scenes.addForTab)
            hook(s.desk.dockTab);
        // Returns even when no hook is set, so studio mode never goes on to the layout maker.
        return;
    }
    const LiveScene* scene = s.editScene();
    if (!scene)
        return;
    // There may be no ScenePanels for this screen; the click then does nothing.
    if (ScenePanels* panels = ScenePanels::of(screen_))
        panels->openLayoutMaker(scene->id);
}

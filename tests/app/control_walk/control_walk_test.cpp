// Every control of the live studio's desk (each of its panels reached as a user reaches
// it: side tabs, the sources dock's rail, the docks, the bottom bar, the head bar's and
// the controls' buttons, the pages it opens), of the 3D studio workspace (both modes,
// every tab, every row of its lists) and of the editor, operated through real input:
// buttons, switches, drop-down items, fields typed into, sliders and handles dragged,
// and the dialogs they open. A crash, a sanitizer report or a Qt warning about a deleted
// object fails it; the figures of each walk, one line per panel, go to the test's output.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <iostream>

#include "../editor/editor_test_support.h"
#include "../live_canvas/canvas_editing_fixture.h"
#include "../studio_workspace/studio_workspace_fixture.h"
#include "app/screens/live_studio/teleprompter/pc_teleprompter_panel.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/navigator.h"
#include "control_walk.h"

namespace {

// Two turns of the event loop: the rebuilds a step queued have run.
void twoTurns()
{
    for (int i = 0; i < 2; ++i) {
        bool done = false;
        QTimer::singleShot(0, [&] { done = true; });
        testsupport::waitUntil([&] { return done; }, 2000);
    }
}

// The fewest controls each walk must operate: tests/app/control_walk/walk-figures.txt,
// one line per walk, its name, a tab and the figure.
const QHash<QString, int>& walkFigures()
{
    static const QHash<QString, int> figures = [] {
        QHash<QString, int> read;
        QFile file(QStringLiteral(CONTROL_WALK_FIGURES));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (const QList<QByteArray> parts = line.split('\t'); parts.size() == 2 && !line.startsWith('#'))
                    read.insert(QString::fromUtf8(parts[0]), parts[1].trimmed().toInt());
        return read;
    }();
    return figures;
}

void report(const std::string& where, const ControlWalk& walk)
{
    const ControlWalk::Figures& f = walk.figures();
    const QString name = QString::fromStdString(where);
    if (!walkFigures().contains(name))
        ADD_FAILURE() << where << " has no figure in walk-figures.txt (" << f.operated() << " controls operated)";
    else
        EXPECT_GE(f.operated(), walkFigures().value(name))
            << where << ": " << f.operated() << " controls operated, fewer than its figure in walk-figures.txt";
    std::cout << "[walk] " << where << ": " << f.operated() << " controls operated (" << f.buttons << " buttons, "
              << f.checks << " check boxes and switches, " << f.comboItems << " drop-down items, " << f.fields
              << " fields typed, " << f.sliders << " sliders dragged, " << f.drags << " drags; " << f.dialogs
              << " dialogs walked), " << f.skipped << " skipped by rule, " << f.covered << " covered, "
              << walk.warnings().size() << " Qt warnings" << std::endl;
    for (const QString& k : walk.coveredKeys())
        std::cout << "[walk]   covered " << k.toStdString() << std::endl;
    // The noise of the offscreen platform (no raise, no keyboard grab) is left out.
    static const QRegularExpression platform(QStringLiteral("^This plugin does not support"));
    for (const QString& w : walk.warnings())
        if (!platform.match(w).hasMatch())
            std::cout << "[walk]   warning: " << w.toStdString() << std::endl;
    if (qEnvironmentVariableIsSet("TARNWICK_WALK_VERBOSE")) {
        for (const QString& k : walk.operatedKeys())
            std::cout << "[walk]   operated " << k.toStdString() << std::endl;
        for (const QString& k : walk.skippedKeys())
            std::cout << "[walk]   skipped " << k.toStdString() << std::endl;
    }
    EXPECT_TRUE(walk.deletedObjectWarnings().isEmpty()) << walk.deletedObjectWarnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(walk.deletedInOwnEvent().isEmpty())
        << "deleted in its own event:\n" << walk.deletedInOwnEvent().join(QLatin1Char('\n')).toStdString();
}

bool studioTapTarget(const QWidget* w)
{
    // The rail's tabs and the rows of the panels' lists (a tap selects).
    return w->property("studioTapTarget").toBool();
}

// The desk's own widgets that a tap operates: tiles, rows, cards and chips. Those that
// start a drag and drop (a tool tile, a source tile) are tapped, never dragged.
bool deskTapTarget(const QWidget* w)
{
    static const char* const kinds[] = {"ZqTile", "SceneTile", "DockRow", "MediaFolderChip", "RailToolTile",
                                        "SourceMapCell", "SourceMenuRow", "SourcePickerTile", "TapArea",
                                        "LiveTemplateRow", "PcMbvtTile", "LiveOverlayThumb", "GuestCard",
                                        "FrameSwitchRow", "LiveGuestDesignationRow", "ClickFrame", "MediaTile"};
    for (const char* kind : kinds)
        if (w->inherits(kind))
            return true;
    // The header of a folding section opens it.
    const auto* section = qobject_cast<const ZqSection*>(w->parentWidget());
    return section && section->header() == w && section->hasHeader() && !section->title().isEmpty();
}

class ControlWalkStudioWorkspace : public StudioWorkspaceFixture {};

TEST_F(ControlWalkStudioWorkspace, EveryControlOfEveryTabInBothModes)
{
    open();
    int operated = 0;
    int items = 0;
    const auto walkUnder = [&](QWidget* root, const std::string& where) {
        ControlWalk walk;
        walk.alsoTap(studioTapTarget);
        walk.walk(root, twoTurns);
        report(where, walk);
        operated += walk.figures().operated();
        items += walk.figures().comboItems;
    };
    for (const int mode : {0, 1}) {
        // The mode switch and the rail are pressed as a user presses them; each tab's panel
        // is walked on its own (a motion key selected on the timeline would take the panel).
        auto* modes = ws()->findChild<ZqSegmented*>();
        ASSERT_TRUE(modes);
        testsupport::clickOn(modes, modes->segmentRect(mode).center());
        twoTurns();
        for (const char* tab : {"Look", "People", "Lights", "Camera"}) {
            auto* rail = ws()->findChild<QWidget*>(QString::fromLatin1(tab));
            ASSERT_TRUE(rail) << tab;
            testsupport::clickOn(rail);
            twoTurns();
            auto* panel = ws()->findChild<QScrollArea*>(QStringLiteral("studioPanel"));
            ASSERT_TRUE(panel);
            // A motion key a step selected holds the panel until its "Close" lets it go.
            for (QPushButton* b : panel->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Close") && b->isVisible()) {
                    testsupport::clickOn(b);
                    twoTurns();
                    break;
                }
            walkUnder(panel, std::string("3D studio workspace, ") + (mode ? "advanced, " : "simple, ") + tab);
            ASSERT_TRUE(ws()) << "the workspace is still open";
        }
    }
    // The top bar, the view's tools, the views strip and the motion timeline.
    walkUnder(ws(), "3D studio workspace, the rest");
    ASSERT_TRUE(ws()) << "the workspace is still open";
    std::cout << "[walk] 3D studio workspace in all: " << operated << " controls, " << items << " drop-down items" << std::endl;
    EXPECT_GT(items, 20) << "the drop-downs of every tab were reached";
}

// The desk as the app shows it: the studio screen in a page stack (so the pages it
// pushes open over it), 1440 × 900, in studio mode on the canvas cases' scene book.
class ControlWalkDesk : public canvasfixtures::CanvasEditing {
protected:
    void TearDown() override
    {
        if (desk_) {
            desk_->state().onAir = desk_->state().starting = desk_->state().previewOn = false;
        }
        host_.reset();
        CanvasEditing::TearDown();
    }

    void openDesk()
    {
        testsupport::run(SettingsService::setLiveMicTipSeen());
        project = testsupport::run(LiveProjectService::create(QStringLiteral("Walk show"), canvasfixtures::canvasBook().encode()));
        host_ = std::make_unique<QWidget>();
        host_->setGeometry(0, 0, 1440, 900);
        nav_ = new Navigator(host_.get());
        nav_->resize(host_->size());
        desk_ = new LiveStreamScreen(project.id, nullptr, StudioHooks{});
        nav_->push(desk_);
        ASSERT_TRUE(testsupport::waitUntil([&] { return desk_ && desk_->opened(); }));
        ASSERT_TRUE(testsupport::run(LivePreviewSession::instance().start(30, 720, 1280)).has_value());
        host_->show();
        twoTurns();
    }

    // The last shown widget of this name.
    QWidget* shownNamed(const QString& name) const
    {
        QWidget* found = nullptr;
        if (host_)
            for (QWidget* w : host_->findChildren<QWidget*>(name))
                if (w->isVisible())
                    found = w;
        return found;
    }
    // A click on the shown widget of this name, as the user reaches a panel.
    bool tap(const QString& name)
    {
        QWidget* w = shownNamed(name);
        if (!w)
            return false;
        testsupport::clickOn(w);
        twoTurns();
        return true;
    }
    QList<QWidget*> overlays() const
    {
        QList<QWidget*> shown;
        for (ZqOverlay* o : host_->findChildren<ZqOverlay*>())
            if (o->isVisible())
                shown << o;
        return shown;
    }
    QString propsTitle() const
    {
        if (QWidget* card = shownNamed(QStringLiteral("deskPropsCard")))
            if (auto* title = card->findChild<QLabel*>(QStringLiteral("deskPanelTitle")))
                return title->text();
        return {};
    }

    // Back on the desk as a user gets there: the page over it left by its back button,
    // a sheet or dialog over it put away with Escape, the full screen views left by their
    // buttons, studio mode on.
    void backToDesk()
    {
        for (int i = 0; i < 4 && nav_->currentPage() != desk_.data(); ++i) {
            QWidget* page = nav_->currentPage();
            QWidget* back = nullptr;
            for (QWidget* b : page->findChildren<QWidget*>())
                if (b->isVisible() && (b->objectName() == QLatin1String("back") || b->objectName().endsWith(QLatin1String("Back"))))
                    back = b;
            if (back)
                testsupport::clickOn(back);
            else
                nav_->pop();
            twoTurns();
            // A back button of a page's own part (a sub-view) leaves only that part.
            if (nav_->currentPage() == page) {
                nav_->pop();
                twoTurns();
            }
        }
        for (int i = 0; i < 4 && !overlays().isEmpty(); ++i) {
            QTest::keyClick(overlays().constLast(), Qt::Key_Escape);
            twoTurns();
        }
        tap(QStringLiteral("deskExitFullScreen"));
        tap(QStringLiteral("deskTextFullDone"));
        // The plain stage, not the work area of the layout editor.
        if (auto* area = qobject_cast<QAbstractButton*>(shownNamed(QStringLiteral("deskAidWorkArea"))); area && area->isChecked())
            tap(QStringLiteral("deskAidWorkArea"));
        if (auto* mode = qobject_cast<QAbstractButton*>(shownNamed(QStringLiteral("deskStudioMode")));
            mode && mode->text() == QLatin1String("Studio mode"))
            tap(QStringLiteral("deskStudioMode"));
    }

    // One panel: how the user reaches it (false: it cannot be reached now) and what of
    // the desk is the panel.
    struct Panel {
        std::string name;
        std::function<bool()> reach;
        std::function<QList<QWidget*>()> roots;
    };

    static constexpr int kPanelSteps = 150;

    // The panel walked until nothing new shows; reached again after each round, as a
    // step may have taken the desk elsewhere (a page, another panel).
    ControlWalk::Figures walkPanel(const Panel& panel)
    {
        ControlWalk walk;
        // The tabs, rails and bars that reach panels are the reaching's, not a panel's.
        walk.leaveAlone([this](const QWidget* w) {
            static const QStringList reaching{QStringLiteral("deskSideTabs"), QStringLiteral("dockRail"),
                                              QStringLiteral("deskBottomBar"), QStringLiteral("deskDockTabs")};
            for (const QWidget* p = w; p && p != host_.get(); p = p->parentWidget())
                if (reaching.contains(p->objectName()))
                    return true;
            return false;
        });
        walk.alsoTap(deskTapTarget);
        walk.alsoDrag([](const QWidget* w) {
            return w->objectName() == QLatin1String("pcStageSurface") || w->objectName() == QLatin1String("pcPreviewSurface")
                   || w->inherits("FrameTimelineLanes");
        });
        const auto roots = [this, &panel] {
            // The full screen views a panel's control opens are that panel's too.
            QList<QWidget*> all = panel.roots() + named({"deskTextFull", "deskFullscreenPreview"});
            all.removeAll(nullptr);
            return all + overlays();
        };
        // A panel whose controls add rows (a party, a script) ends within its steps.
        int steps = 0;
        for (int round = 0; round < 8 && steps < kPanelSteps; ++round) {
            backToDesk();
            if (!panel.reach())
                break;
            const int taken = walk.walk(roots, twoTurns, kPanelSteps - steps);
            steps += taken;
            if (taken == 0 || !desk_)
                break;
        }
        report("desk, " + panel.name, walk);
        EXPECT_GT(walk.figures().operated(), 0) << panel.name << " was reached and operated";
        return walk.figures();
    }

    QList<QWidget*> named(std::initializer_list<const char*> names) const
    {
        QList<QWidget*> found;
        for (const char* n : names)
            found << shownNamed(QLatin1String(n));
        return found;
    }
    // The Properties card while it shows the panel of `title` (a panel a step opened).
    QList<QWidget*> propsShowing(const QString& title) const
    {
        return propsTitle() == title ? named({"deskPropsCard"}) : QList<QWidget*>{};
    }
    bool sideTab(const char* id) { return tap(QStringLiteral("deskTab.") + QLatin1String(id)); }
    bool railTab(const char* id)
    {
        tap(QStringLiteral("deskPanelsView"));
        return tap(QStringLiteral("dockTab.") + QLatin1String(id));
    }
    // The data desk, from a text of the sources dock: its full screen typing, there the
    // variable chip's "Open Characters".
    bool dataDesk()
    {
        if (!railTab("text"))
            return false;
        QWidget* row = nullptr;
        if (QWidget* list = shownNamed(QStringLiteral("dockTextList")))
            for (QWidget* w : list->findChildren<QWidget*>(QStringLiteral("dockRow")))
                if (w->isVisible() && !row)
                    row = w;
        if (!row)
            return false;
        testsupport::clickOn(row);
        twoTurns();
        if (!tap(QStringLiteral("liveTextFullScreenButton")) || !tap(QStringLiteral("liveTextVarChipOpen")))
            return false;
        return testsupport::waitUntil([&] { return nav_->currentPage() != desk_.data(); }, 5000);
    }
    QList<QWidget*> page() const
    {
        return nav_->currentPage() != desk_.data() ? QList<QWidget*>{nav_->currentPage()} : QList<QWidget*>{};
    }
    // The Properties tab on the scene's panel, by its Back chip.
    bool sceneProps()
    {
        if (!sideTab("props"))
            return false;
        for (int i = 0; i < 4 && propsTitle() != QLatin1String("Scene"); ++i)
            if (!tap(QStringLiteral("deskInspectorBack")))
                break;
        return propsTitle() == QLatin1String("Scene");
    }

    std::unique_ptr<QWidget> host_;
    Navigator* nav_ = nullptr;
    QPointer<LiveStreamScreen> desk_;
};

TEST_F(ControlWalkDesk, EveryPanelOfTheDeskAndTheDialogsItOpens)
{
    openDesk();
    ASSERT_TRUE(desk_);
    // What a dock's row opens in the Properties card belongs to the row's panel.
    const auto dockWith = [this](const char* dock) {
        return [this, dock] {
            QList<QWidget*> r = named({dock});
            if (propsTitle() != QLatin1String("Scene"))
                r += named({"deskPropsCard"});
            return r;
        };
    };
    const std::vector<Panel> panels{
        {"properties", [this] { return sceneProps(); }, [this] { return named({"deskPropsCard"}); }},
        {"presets", [this] { return sideTab("gfx"); }, [this] { return named({"deskSideScroll"}); }},
        {"audio", [this] { return sideTab("audio"); }, [this] { return named({"deskSideScroll"}); }},
        {"guests", [this] { return sideTab("guests"); }, [this] { return named({"deskSideScroll"}); }},
        {"media", [this] { return sideTab("media"); }, [this] { return named({"deskSideScroll"}); }},
        {"scenes", [this] { return tap(QStringLiteral("deskPanelsView")); }, dockWith("deskDock.scenes")},
        {"sources: layers", [this] { return railTab("layers"); }, dockWith("deskDock.sources")},
        {"sources: graphics", [this] { return railTab("graphics"); }, dockWith("deskDock.sources")},
        {"sources: stickers", [this] { return railTab("stickers"); }, dockWith("deskDock.sources")},
        {"sources: media", [this] { return railTab("media"); }, dockWith("deskDock.sources")},
        {"sources: texts", [this] { return railTab("text"); }, dockWith("deskDock.sources")},
        {"data desk", [this] { return dataDesk(); }, [this] { return page(); }},
        {"sources: audio", [this] { return railTab("audio"); }, dockWith("deskDock.sources")},
        {"sources: frames", [this] { return railTab("frame"); }, dockWith("deskDock.sources")},
        {"audio mixer", [this] { return tap(QStringLiteral("deskPanelsView")); }, dockWith("deskDock.audio")},
        {"controls", [this] { return tap(QStringLiteral("deskPanelsView")); }, [this] { return named({"deskDock.controls"}); }},
        {"output", [this] { return tap(QStringLiteral("deskPanelsView")) && tap(QStringLiteral("deskOutputSettings")); },
         [this] { return propsShowing(QStringLiteral("Output settings")); }},
        {"teleprompter", [this] { return tap(QStringLiteral("deskPanelsView")) && tap(QStringLiteral("deskTeleprompter")); },
         [this] { return named({"pcTeleprompterPanel"}); }},
        {"frame timeline", [this] { return tap(QStringLiteral("deskTimelineView")); }, [this] { return named({"deskBottom"}); }},
        {"phone cameras", [this] { return tap(QStringLiteral("deskIpCamera")) && nav_->currentPage() != desk_.data(); },
         [this] { return page(); }},
        {"head bar", [] { return true; }, [this] { return named({"deskHeadBar"}); }},
        {"top bar", [] { return true; }, [this] { return named({"deskTopBar"}); }},
        {"monitors and stage", [] { return true; }, [this] { return named({"deskMonitors"}); }},
    };
    ControlWalk::Figures all;
    for (const Panel& panel : panels) {
        all += walkPanel(panel);
        ASSERT_TRUE(desk_) << "the studio is still open after " << panel.name;
    }
    std::cout << "[walk] desk in all: " << all.operated() << " controls in " << panels.size() << " panels, "
              << all.dialogs << " dialogs walked" << std::endl;
}

class ControlWalkEditor : public editortest::EditorFixture {};

TEST_F(ControlWalkEditor, EveryControlOfTheEditorsPanels)
{
    EditorScreen* editor = open(demo());
    ASSERT_TRUE(editor);
    QPointer<EditorScreen> alive(editor);
    ControlWalk walk;
    // A page a step opens over the editor (the crop screen, the clip player, the audio
    // editor) is walked as the editor's own, then left with the back key, as the user
    // leaves it, and the walk goes on in the editor.
    const auto roots = [this, &alive]() -> QList<QWidget*> {
        QList<QWidget*> r;
        if (alive)
            r << alive.data();
        if (QWidget* top = nav->currentPage(); top && top != alive.data())
            r << top;
        return r;
    };
    for (int round = 0; round < 8 && alive; ++round) {
        const int taken = walk.walk(roots, twoTurns);
        bool left = false;
        for (int i = 0; i < 4 && alive && nav->currentPage() && nav->currentPage() != alive.data(); ++i) {
            QTest::keyClick(nav->currentPage(), Qt::Key_Escape);
            twoTurns();
            left = true;
        }
        if (taken == 0 || !left)
            break;
    }
    ASSERT_TRUE(alive) << "the editor is still open";
    EXPECT_EQ(nav->currentPage(), alive.data()) << "the pages the walk opened were left";
    report("editor", walk);
    EXPECT_GT(walk.figures().operated(), 20);
}

} // namespace

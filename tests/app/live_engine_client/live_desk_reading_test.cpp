// The live studio desk read as a user reads it, in its dark look and then, in the same
// run, in its light look: the desk, each tab of its tab strips picked with the mouse, each
// inspector panel, the More and Go Live sheets, the output settings, the teleprompter
// panel grown to the whole desk with each of its settings, the data desk with each of its
// tabs, the 3D studio workspace in both modes with each of its tabs, the guests' call
// page (against the stand-in call server on 127.0.0.1) and the IP cameras, each judged by
// the reading check (every text run, placeholder and icon against the ground around it)
// and photographed from the X root window (<build>/screenshots/desk_<look>_<part>_root.png,
// the worst figures per part in <build>/screenshots/desk_contrast.txt). A panel that runs
// past its view is turned on with the mouse wheel and read page by page (<part>_page<n>),
// and each folded section of the side panel's accordions is opened by its header and read.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/desk_tab_strip.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/mic_dialogs.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/phone/live_data_desk_screen.h"
#include "app/screens/live_studio/scenes/scene_tile.h"
#include "app/screens/live_studio/teleprompter/pc_teleprompter_panel.h"
#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/config/app_theme.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/live_studio_service.h"
#include "app/services/live_appearance.h"
#include "app/services/video_call_service.h"
#include "app/screens/video_call_screen/video_call_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/live_appearance_section.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/themed_style.h"
#include "app/widgets/live_dialog.h"
#include "on_fake_engines.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_video_call_server.h"
#include "support/reading_contrast.h"
#include "support/real_input.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/test_pki.h"
#include "support/wheel_pages.h"

using testsupport::waitUntil;
using ReadingAnswer = testsupport::FakeLiveChannel::Answer;

namespace {

// The one 3D studio of My Studios the desk's third scene shows.
QString studioFolder()
{
    return QDir(LiveStudioService::libraryFolder()).filePath(QStringLiteral("News Set"));
}

constexpr const char* kReadingStudio = R"({"schema":2,"name":"News Set","model":"model.glb",
  "bounds":{"min":[-3,0,-2],"max":[3,3,2]},
  "slots":[{"id":"anchor_1","type":"anchor","name":"Presenter 1","pos":[0,0,0]},{"id":"screen_1","type":"screen","name":"Wall"}],
  "lights":[{"id":"light_1","name":"Key","pos":[1,2,1]}],
  "motions":[{"id":"motion_1","name":"Push in","length":4,"end":1,
              "cam":[{"t":4,"pos":[0,1.5,4],"target":[0,1,0]},{"t":0,"pos":[0,2,8],"target":[0,1,0]}]}],
  "startShot":"wide",
  "shots":[{"id":"wide","name":"Wide","pos":[0,2,8],"target":[0,1,0],"fov":45},
           {"id":"close","name":"Close","pos":[0,1.6,3],"target":[0,1.4,0],"fov":40}]})";

void writeReadingStudio()
{
    QDir().mkpath(studioFolder());
    for (const auto& [name, bytes] : {std::pair<const char*, QByteArray>{"studio.json", kReadingStudio}, {"model.glb", "glb"}}) {
        QFile f(QDir(studioFolder()).filePath(QLatin1String(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
}

QString readingDeskBook()
{
    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Studio"));
    studio.windows[0] = LiveSource(LiveSourceType::camera);
    studio.texts.push_back(LiveText(QStringLiteral("t1"), {QStringLiteral("Headline")}, QString()));
    LiveScene street(QStringLiteral("b"), QStringLiteral("Street"));
    street.windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pics/street.png"));
    LiveScene set(QStringLiteral("c"), QStringLiteral("News set"));
    LiveSource box(LiveSourceType::studio);
    box.vstudio = {{"dir", studioFolder().toStdString()}};
    set.windows[0] = box;
    book.landscape = LiveScenes({studio, street, set}, 0);
    book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
    return book.encode();
}

// The stand-in call server's authority, trusted by the process before the trust
// context is first built.
const testsupport::TestPki& callPki()
{
    static const testsupport::TestPki pki = [] {
        auto made = testsupport::TestPki::make("Tarnwick Test Call CA");
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(QSslCertificate(QByteArray::fromStdString(made.caPem)));
        QSslConfiguration::setDefaultConfiguration(conf);
        return made;
    }();
    return pki;
}

class LiveDeskReading : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            GTEST_SKIP() << "needs the virtual X server";
        ASSERT_TRUE(studioHome_.isValid());
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", studioHome_.path().toUtf8());
        LiveStudioService::clearCacheForTesting();
        writeReadingStudio();
        LiveStreamService::forgetLayers();
        fake.clear();
        fake.script("startPreview", {ReadingAnswer::of(7)});
        previewFake.script("studioStatus", {ReadingAnswer::of(std::string(R"({"state":"ready","floor":"Floor","floorY":0})"))});
        LiveAppearance::instance().resetForTesting();
        testsupport::run(LiveAppearance::instance().setMode(ThemeMode::dark));
        dark_ = std::make_unique<testsupport::DarkAppearance>();
        // The call page starts its call on the stand-in server, which answers by polling.
        callServer_ = std::make_unique<testsupport::FakeVideoCallServer>(callPki());
        callServer_->setWsUrl("");
        const std::string base = (callServer_->base() + QStringLiteral("/")).toStdString();
        VideoCallService::instance().setStartRequest([base]() -> QCoro::Task<VideoCallService::Json> {
            co_return VideoCallService::Json{{"status", true}, {"base_url", base}, {"token", "APP-TOKEN"}, {"room_id", "r-desk"}};
        });
    }
    void TearDown() override
    {
        if (VideoCallService::instance().running())
            testsupport::run(VideoCallService::instance().endCall());
        host_.reset();
        callServer_.reset();
        dark_.reset();
        LiveAppearance::instance().resetForTesting();
        qputenv("HOME", oldHome_);
        LiveStudioService::clearCacheForTesting();
    }

    LiveStudioDesk& open()
    {
        project_ = testsupport::run(LiveProjectService::create(QStringLiteral("Evening show"), readingDeskBook()));
        // The desk stands in a page stack as in the app, so the pages it pushes (the call
        // page) open over it.
        host_ = std::make_unique<QWidget>();
        host_->setGeometry(0, 0, 1280, 800);
        nav_ = new Navigator(host_.get());
        nav_->resize(host_->size());
        screen_ = new LiveStreamScreen(project_.id, nullptr, StudioHooks{});
        nav_->push(screen_);
        EXPECT_TRUE(waitUntil([&] { return screen_->opened() && screen_->desk()->prefsLoaded(); }));
        LiveStudioDesk& desk = *screen_->desk();
        EXPECT_TRUE(waitUntil([&] { return desk.builds() > 0; }));
        host_->show();
        settle(desk);
        // The microphone hint the studio opens with is read once, then put away.
        if (waitUntil([&] { return shownHint() != nullptr; }, 2000))
            readHintAndPutItAway();
        return desk;
    }
    LiveDialog* shownHint() const
    {
        LiveDialog* hint = host_->findChild<LiveDialog*>();
        return hint && hint->isVisible() ? hint : nullptr;
    }
    void readHintAndPutItAway()
    {
        LiveDialog* hint = shownHint();
        ASSERT_TRUE(hint);
        look(QStringLiteral("microphone_hint"), hint);
        for (auto* b : hint->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String("Got it"))
                QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !host_->findChild<LiveDialog*>(); }));
    }
    // The hint as a first start of the studio in this look shows it: read and put away.
    void readMicrophoneHintAgain()
    {
        auto showing = MicDialogs::micTip(screen_);
        ASSERT_TRUE(waitUntil([&] { return shownHint() != nullptr; }, 5000)) << "the microphone hint opens";
        readHintAndPutItAway();
        EXPECT_TRUE(waitUntil([&] { return showing.isReady(); }));
    }
    void settle(LiveStudioDesk& desk)
    {
        desk.requestBuild();
        const int before = desk.builds();
        waitUntil([&] { return desk.builds() > before; }, 3000);
        testsupport::settle();
    }

    // One part of the desk judged and photographed in the look in force; its lowest
    // figures go to the list. `root`: the part itself (a panel, a sheet, a page); none:
    // the whole desk.
    void look(const QString& part, QWidget* root = nullptr)
    {
        QPointer<QWidget> what = root ? root : screen_.data();
        const QString name = what->objectName();
        readyToRead({what});
        // The desk may make a panel again while events run: the one shown now is read.
        if ((!what || !what->isVisible()) && !name.isEmpty())
            if (QWidget* now = shownChild(host_.get(), name))
                what = now;
        ASSERT_TRUE(what) << part.toStdString() << " is still there to read";
        judge(part, testsupport::readingFaults(what));
        photograph(part);
        readScrolledPages(part, what);
    }

    // Drawn and still. The "in program" dot blinks between a dot and a ring (the ring is
    // its dark phase, not a mark to read): read while it is lit. Nothing repaints before
    // the check is done, as it runs without the event loop.
    void readyToRead(const QList<QPointer<QWidget>>& roots)
    {
        testsupport::settle();
        const auto holds = [&](ZqTag* tag) {
            return std::any_of(roots.begin(), roots.end(), [&](const QPointer<QWidget>& r) { return r && (r == screen_.data() || r->isAncestorOf(tag)); });
        };
        for (ZqTag* tag : screen_->findChildren<ZqTag*>(QStringLiteral("deskProgramTag")))
            if (tag->isVisible() && holds(tag))
                waitUntil([tag] { return tag->text().startsWith(QChar(0x25CF)); }, 2000);
    }

    // No fault in what was read, and its lowest figures on the list.
    void judge(const QString& part, const testsupport::ReadingReport& reading)
    {
        EXPECT_TRUE(reading.faults.isEmpty()) << part.toStdString() << " (" << lookName_.toStdString() << "):\n  "
                                              << reading.faults.join(QStringLiteral("\n  ")).toStdString();
        note(QStringLiteral("desk / %1 / %2: %3\n").arg(part, lookName_, reading.summary()));
    }
    static void note(const QString& line)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/desk_contrast.txt"));
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(line.toUtf8());
    }
    void photograph(const QString& part)
    {
        QString name = QStringLiteral("desk_%1_%2").arg(lookName_, part.toLower());
        name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]+")), QStringLiteral("_"));
        EXPECT_TRUE(testsupport::saveRootShot(name));
    }

    // What a scroll area holds, as far as it tells one panel's content from another's:
    // the content widget, its height and the words it shows. A panel paged once in this
    // look is not paged again when a later part shows it unchanged.
    static QString contentKey(QScrollArea* area)
    {
        QWidget* content = area->widget();
        QStringList words;
        for (QWidget* w : content->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(content))
                continue;
            if (auto* label = qobject_cast<QLabel*>(w))
                words << label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                words << button->text();
        }
        return QStringLiteral("%1/%2/%3/%4")
            .arg(quintptr(area))
            .arg(quintptr(content))
            .arg(content->height())
            .arg(qHash(words.join(QChar(0x1F))));
    }

    // The scroll areas under `root` whose content runs past their view and that no other
    // such area holds (an inner one moves with the page of the outer).
    QList<QPointer<QScrollArea>> overflowingAreas(QWidget* root)
    {
        QList<QScrollArea*> found;
        QList<QScrollArea*> areas = root->findChildren<QScrollArea*>();
        if (auto* self = qobject_cast<QScrollArea*>(root))
            areas.prepend(self);
        for (QScrollArea* area : areas)
            if (area->isVisible() && !area->viewport()->visibleRegion().isEmpty() && area->widget()
                && area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum())
                found << area;
        QList<QPointer<QScrollArea>> outer;
        for (QScrollArea* area : found) {
            const bool inner = std::any_of(found.begin(), found.end(), [area](QScrollArea* o) { return o != area && o->isAncestorOf(area); });
            if (!inner && !paged_.contains(contentKey(area)))
                outer << area;
        }
        return outer;
    }

    // The rest of each panel under `root` that runs past its view: every overflowing
    // panel turned down one page with the wheel at a time, all of them together, each
    // panel read on each of its pages (the rest of the part stays as it was read) and
    // the page photographed once for all; then each back at its top by the wheel.
    void readScrolledPages(const QString& part, QWidget* root)
    {
        const QList<QPointer<QScrollArea>> areas = overflowingAreas(root);
        if (areas.isEmpty())
            return;
        QStringList keys;
        for (QScrollArea* area : areas) {
            keys << contentKey(area);
            if (area->verticalScrollBar()->value() != area->verticalScrollBar()->minimum()) {
                EXPECT_TRUE(testsupport::wheelPage(area, false)) << part.toStdString() << ": " << testsupport::inkWidgetName(area).toStdString() << " back to its top";
            }
        }
        QHash<QWidget*, int> pages;
        for (int page = 2;; ++page) {
            QList<QPointer<QWidget>> turned;
            for (QScrollArea* area : areas)
                if (area && area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum()) {
                    const bool moved = testsupport::wheelPage(area, true);
                    EXPECT_TRUE(moved) << part.toStdString() << ": " << testsupport::inkWidgetName(area).toStdString() << " turns with the wheel";
                    if (moved)
                        turned << area;
                }
            if (turned.isEmpty())
                break;
            const QString pagePart = QStringLiteral("%1_page%2").arg(part).arg(page);
            // Only the turned panels are read again: the rest of the part is as it was.
            readyToRead(turned);
            for (QWidget* area : turned) {
                if (!area)
                    continue;
                pages[area] = page;
                judge(pagePart + QStringLiteral(" / ") + testsupport::inkWidgetName(area), testsupport::readingFaults(area));
            }
            photograph(pagePart);
        }
        for (QScrollArea* area : areas)
            if (area) {
                note(QStringLiteral("desk / %1 / %2: %3 pages of %4\n").arg(part, lookName_).arg(pages.value(area, 1)).arg(testsupport::inkWidgetName(area)));
                testsupport::wheelPage(area, false);
            }
        for (const QString& key : keys)
            paged_.insert(key);
        testsupport::settle();
    }

    // A click where the widget shows.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->visibleRegion().boundingRect().center()); }
    template <typename T = QWidget>
    T* shownChild(QWidget* in, const QString& name)
    {
        for (T* w : in->findChildren<T*>(name))
            if (w->isVisible() && !w->visibleRegion().isEmpty())
                return w;
        return nullptr;
    }

    // The desk's side panel as it shows now: leaving or entering studio mode may make a
    // new one while the old waits hidden for its deletion.
    QWidget* sidePanel()
    {
        QWidget* panel = shownChild(screen_, QStringLiteral("deskSidePanel"));
        EXPECT_TRUE(panel) << "the desk shows its side panel";
        return panel;
    }

    // Each tab of each strip shown on the desk, picked with the mouse.
    void walkTabStrips(LiveStudioDesk& desk)
    {
        QStringList strips;
        for (DeskTabStrip* s : screen_->findChildren<DeskTabStrip*>())
            if (s->isVisible() && !s->objectName().isEmpty())
                strips << s->objectName();
        strips.removeDuplicates();
        for (const QString& stripName : strips) {
            auto* strip = screen_->findChild<DeskTabStrip*>(stripName);
            ASSERT_TRUE(strip);
            const QStringList ids = strip->ids();
            for (const QString& id : ids) {
                strip = screen_->findChild<DeskTabStrip*>(stripName);
                if (!strip || !strip->isVisible())
                    break;
                QAbstractButton* tab = strip->tab(id);
                if (!tab || !tab->isVisible() || tab->visibleRegion().isEmpty())
                    continue;
                QTest::mouseClick(tab, Qt::LeftButton, {}, tab->visibleRegion().boundingRect().center());
                settle(desk);
                // The strip as it shows after the pick: the desk may have made it again.
                strip = shownChild<DeskTabStrip>(screen_, stripName);
                ASSERT_TRUE(strip) << stripName.toStdString() << " shows after its tab " << id.toStdString();
                look(stripName + QLatin1Char('_') + id, strip->parentWidget());
            }
        }
    }

    // Opens the sheet or dialog a desk button brings, reads it, and puts it away.
    // `comes`: how long the sheet may take to show; a part of the desk itself shows at once.
    void lookAtSheetOf(LiveStudioDesk& desk, const QString& button, const QString& part, int comes = 3000)
    {
        // By object name, else by the words it shows.
        QAbstractButton* opener = nullptr;
        for (QAbstractButton* b : screen_->findChildren<QAbstractButton*>())
            if (b->isVisible() && (b->objectName() == button || b->text() == button))
                opener = b;
        ASSERT_TRUE(opener) << button.toStdString() << " is on the desk";
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        // What the click brings: a sheet over the desk, a dialog or a window of its own;
        // a part of the desk itself when none comes.
        QPointer<QWidget> shown;
        waitUntil([&] {
            for (ZqSheet* s : host_->findChildren<ZqSheet*>())
                if (s->isVisible())
                    shown = s;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != screen_.data() && (qobject_cast<QDialog*>(w) || !before.contains(w)) && !w->inherits("QMenu"))
                    shown = w;
            return !shown.isNull();
        }, comes);
        settle(desk);
        look(part, shown ? shown.data() : nullptr);
        if (auto* sheet = qobject_cast<ZqSheet*>(shown.data()))
            sheet->close(std::nullopt);
        else if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
            dialog->reject();
        else if (shown)
            shown->close();
        waitUntil([&] { return !shown || !shown->isVisible(); }, 3000);
        settle(desk);
    }

    // Clicks the button that opens a page of its own over the desk, reads the page once
    // it has settled, and comes back to the desk.
    void lookAtPageOf(LiveStudioDesk& desk, const QString& button, const QString& part, const std::function<bool(QWidget*)>& settled)
    {
        QWidget* opener = nullptr;
        for (QWidget* b : screen_->findChildren<QWidget*>())
            if (b->isVisible() && !b->visibleRegion().isEmpty()
                && (b->objectName() == button || (qobject_cast<QAbstractButton*>(b) && qobject_cast<QAbstractButton*>(b)->text() == button)))
                opener = b;
        ASSERT_TRUE(opener) << button.toStdString() << " is on the desk";
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->visibleRegion().boundingRect().center());
        ASSERT_TRUE(waitUntil([&] { return nav_->currentPage() != screen_.data() && settled(nav_->currentPage()); }, 15000))
            << part.toStdString() << " opens";
        testsupport::settle();
        look(part, nav_->currentPage());
        nav_->pop();
        ASSERT_TRUE(waitUntil([&] { return nav_->currentPage() == screen_.data(); }));
        settle(desk);
    }

    // The application's Settings -> Appearance -> Light, applied as its frame applies a
    // change while pages are shown, and the studio's own Light in the desk's More sheet.
    void turnLight(LiveStudioDesk& desk)
    {
        const auto change = ThemedStyle::begin();
        AppTheme::apply(AppTheme::buildLight());
        ThemedStyle::end(change);
        QAbstractButton* more = shownChild<QAbstractButton>(screen_, QStringLiteral("deskMore"));
        ASSERT_TRUE(more);
        click(more);
        ZqSegmented* choice = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (LiveAppearanceSection* section : host_->findChildren<LiveAppearanceSection*>())
                if (section->isVisible())
                    choice = section->findChild<ZqSegmented*>();
            return choice != nullptr;
        }));
        testsupport::settle();
        QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(0).center());
        ASSERT_TRUE(waitUntil([] { return LiveAppearance::instance().value() == ThemeMode::light; }));
        for (ZqSheet* sheet : host_->findChildren<ZqSheet*>())
            if (sheet->isVisible())
                sheet->close(std::nullopt);
        settle(desk);
        lookName_ = QStringLiteral("light");
        paged_.clear();
    }

    // Each inspector panel the desk routes to, as a tap on its item opens it (the first
    // box and the first text picked), on the side panel's Properties tab where
    // inspectors show.
    void walkInspectors(LiveStudioDesk& desk)
    {
        if (auto* sideTabs = screen_->findChild<DeskTabStrip*>(QStringLiteral("deskSideTabs")))
            if (QAbstractButton* props = sideTabs->tab(QStringLiteral("props")))
                click(props);
        screen_->state().selWindow = 0;
        screen_->state().selText = 0;
        settle(desk);
        for (int k = 0; k < InspectorRouter::kKinds; ++k) {
            const auto kind = StudioInspector(k);
            screen_->state().inspector = kind;
            settle(desk);
            look(QStringLiteral("inspector_") + InspectorRouter::titleFor(kind), sidePanel());
        }
    }

    // The titled sections of a side panel form an accordion: each folded one opened by a
    // click on its header (which folds the one open before) and read, page by page where
    // it runs past the panel; then the one open before opened again, as the panel was.
    void walkFoldedSections(LiveStudioDesk& desk, const QString& part, const QString& panelName)
    {
        const auto sections = [&] {
            QList<ZqSection*> shown;
            if (QWidget* panel = panelName.isEmpty() ? sidePanel() : shownChild(screen_, panelName))
                for (ZqSection* section : panel->findChildren<ZqSection*>())
                    if (section->isVisible() && section->hasHeader() && !section->title().isEmpty())
                        shown << section;
            return shown;
        };
        // Looked up again after it is scrolled to: the panel may rebuild while events run.
        const auto folded = [&](const QString& title) -> ZqSection* {
            for (ZqSection* section : sections())
                if (section->title() == title && section->isFolded())
                    return section;
            return nullptr;
        };
        const auto openSection = [&](const QString& title) {
            if (ZqSection* section = folded(title))
                scrollIntoView(section);
            ZqSection* section = folded(title);
            if (!section)
                return false;
            click(section->header());
            settle(desk);
            return true;
        };
        QStringList titles;
        QString openBefore;
        for (ZqSection* section : sections()) {
            titles << section->title();
            if (!section->isFolded() && openBefore.isEmpty())
                openBefore = section->title();
        }
        for (const QString& title : titles)
            if (openSection(title))
                look(part + QLatin1Char('_') + title, sidePanel());
        if (!openBefore.isEmpty())
            openSection(openBefore);
    }

    // The desk's button of these words, clicked.
    void clickButton(const QString& words)
    {
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : screen_->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->visibleRegion().isEmpty() && b->text() == words)
                button = b;
        ASSERT_TRUE(button) << words.toStdString() << " is on the desk";
        click(button);
    }

    // The widget scrolled into the view of the scroll area it lies in, as the wheel would.
    static void scrollIntoView(QWidget* w)
    {
        for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                area->ensureWidgetVisible(w, 0, 0);
                break;
            }
        testsupport::settle();
    }

    // The teleprompter panel from the desk's button, dragged to fill the desk, read as it
    // opens and again with each of its setting boxes scrolled into view; then put away by
    // its own button.
    void walkTeleprompter(LiveStudioDesk& desk)
    {
        QAbstractButton* opener = testsupport::shownButton(screen_, QStringLiteral("Teleprompter"));
        ASSERT_TRUE(opener);
        click(opener);
        PcTeleprompterPanel* panel = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (panel = PcTeleprompterPanel::of(screen_)) && panel->isVisible(); }));
        settle(desk);
        look(QStringLiteral("teleprompter"), panel);
        QWidget* bar = panel->findChild<QWidget*>(QStringLiteral("pcTeleprompterBar"));
        QWidget* corner = panel->findChild<QWidget*>(QStringLiteral("pcTeleprompterCorner"));
        ASSERT_TRUE(bar && corner);
        testsupport::dragBy(bar, QPoint(-5000, -5000));
        testsupport::dragBy(corner, QPoint(5000, 5000));
        settle(desk);
        // Held by guarded pointers: a reading runs events, and the panel may rebuild a section.
        QList<QPointer<QWidget>> sections;
        for (QWidget* section : panel->findChildren<QWidget*>(QStringLiteral("tpSection")))
            sections << section;
        for (QWidget* section : sections) {
            if (!section)
                continue;
            QScrollArea* area = nullptr;
            for (QWidget* up = section->parentWidget(); up && !area; up = up->parentWidget())
                area = qobject_cast<QScrollArea*>(up);
            if (!area || !section->isVisibleTo(panel))
                continue;
            const QRect inView(section->mapTo(area->viewport(), QPoint(0, 0)), section->size());
            if (!area->viewport()->rect().contains(inView))
                scrollIntoView(section);
            const auto* heading = section->findChild<QLabel*>();
            look(QStringLiteral("teleprompter_") + (heading ? heading->text() : section->objectName()), panel);
        }
        QAbstractButton* close = shownChild<QAbstractButton>(panel, QStringLiteral("pcTeleprompterClose"));
        ASSERT_TRUE(close);
        click(close);
        settle(desk);
    }

    // The text panel's settings of the box (studio mode) read; then, on the plain desk,
    // the data desk from its box settings' "Open Characters", each of its tabs picked by
    // its chip, and back to the studio by its back button.
    void walkDataDesk(LiveStudioDesk& desk)
    {
        const auto openTextBox = [&](const QString& opener) {
            screen_->state().inspector = StudioInspector::scene;
            settle(desk);
            screen_->state().selText = 0;
            screen_->state().inspector = StudioInspector::text;
            settle(desk);
            // The text panel follows the pick on a later turn of events: its opener, or the
            // back button of the box settings it keeps open from the last visit, shows then.
            const QString back = QStringLiteral("liveDeskTextBack");
            waitUntil([&] { return shownChild(screen_, back) || shownChild(screen_, opener); }, 3000);
            if (QWidget* toText = shownChild(screen_, back)) {
                click(toText);
                settle(desk);
            }
            QWidget* flip = nullptr;
            EXPECT_TRUE(waitUntil([&] { return (flip = shownChild(screen_, opener)) != nullptr; }, 3000)) << opener.toStdString();
            if (flip)
                click(flip);
            settle(desk);
        };
        openTextBox(QStringLiteral("liveDeskTextMore"));
        look(QStringLiteral("inspector_Text_more"), sidePanel());
        // The plain desk binds texts to the data desk's variables; studio mode to sources.
        clickButton(QStringLiteral("Exit studio mode"));
        settle(desk);
        openTextBox(QStringLiteral("liveDeskTextPlateButton"));
        // Its Data section, unfolded by a click on its header when folded, and its "Open
        // Characters" in view. Each looked up again after every run of events (a scroll, a
        // click, a reading): the box settings are made again when the studio changes, with
        // their sections folded as they start (or the text shown instead), and what was
        // found before is then gone.
        const auto dataSection = [&]() -> ZqSection* {
            if (QWidget* panel = sidePanel())
                for (ZqSection* section : panel->findChildren<ZqSection*>())
                    if (section->isVisible() && section->title() == QLatin1String("Data") && section->header())
                        return section;
            return nullptr;
        };
        const auto shownOpenCharacters = [&]() -> QWidget* {
            QWidget* open = nullptr;
            for (QWidget* w : screen_->findChildren<QWidget*>(QStringLiteral("liveDeskTextOpenCharacters")))
                if (w->isVisible())
                    open = w;
            return open;
        };
        const auto openCharacters = [&]() -> QWidget* {
            for (int attempt = 0; attempt < 3; ++attempt) {
                // A change of the studio may also have put the panel back on the text.
                if (!dataSection())
                    openTextBox(QStringLiteral("liveDeskTextPlateButton"));
                if (ZqSection* data = dataSection(); data && data->isFolded()) {
                    scrollIntoView(data);
                    if ((data = dataSection()) && data->isFolded()) {
                        click(data->header());
                        settle(desk);
                    }
                }
                if (QWidget* open = shownOpenCharacters()) {
                    scrollIntoView(open);
                    if ((open = shownOpenCharacters()))
                        return open;
                }
            }
            return nullptr;
        };
        ASSERT_TRUE(openCharacters()) << "the text panel offers the data desk";
        look(QStringLiteral("inspector_Text_box"), sidePanel());
        QWidget* open = openCharacters();
        ASSERT_TRUE(open) << "the text panel offers the data desk";
        click(open);
        LiveDataDeskScreen* data = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (data = qobject_cast<LiveDataDeskScreen*>(nav_->currentPage())) != nullptr; }, 10000));
        testsupport::settle();
        for (const char* chip : {"charactersChip", "bulletinsChip", "electionChip"}) {
            QWidget* tab = shownChild(data, QLatin1String(chip));
            if (!tab)
                continue;
            click(tab);
            testsupport::settle();
            // A party's own logo is its picture, as the user gave it, not a mark of the desk.
            for (QWidget* logo : data->findChildren<QWidget*>(QStringLiteral("logo")))
                if (logo->findChild<QWidget*>(QStringLiteral("clearLogo")))
                    logo->setProperty("inkNotForReading", true);
            look(QStringLiteral("data_desk_") + QLatin1String(chip).chopped(4), data);
        }
        QWidget* back = shownChild(data, QStringLiteral("back"));
        ASSERT_TRUE(back);
        click(back);
        ASSERT_TRUE(waitUntil([&] { return nav_->currentPage() == screen_.data(); }, 5000));
        settle(desk);
        if (QWidget* toText = shownChild(screen_, QStringLiteral("liveDeskTextBack")))
            click(toText);
        clickButton(QStringLiteral("Studio mode"));
        settle(desk);
    }

    // The 3D studio workspace from the studio box's "Edit studio", each tab of its rail
    // in both of its modes, and back by its Done.
    void walkStudioWorkspace(LiveStudioDesk& desk)
    {
        screen_->state().inspector = StudioInspector::scene;
        settle(desk);
        // The third scene picked by a tap on its tile, then its studio box.
        // The tiles in reading order, looked up at each tap: the strip rebuilds its tiles.
        const auto sceneTiles = [&] {
            QList<SceneTile*> tiles;
            for (SceneTile* tile : screen_->findChild<QWidget*>(QStringLiteral("scenesPanel"))->findChildren<SceneTile*>())
                if (tile->isVisibleTo(tile->window()))
                    tiles << tile;
            const auto at = [](SceneTile* t) { const QPoint p = t->mapToGlobal(QPoint()); return std::pair(p.y(), p.x()); };
            std::sort(tiles.begin(), tiles.end(), [&](SceneTile* a, SceneTile* b) { return at(a) < at(b); });
            return tiles;
        };
        // On its picture: the foot of a tile is its "Sources" button.
        const auto tapTile = [&](SceneTile* tile) {
            scrollIntoView(tile);
            QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() / 4));
        };
        const QList<SceneTile*> picked = sceneTiles();
        ASSERT_GE(picked.size(), 3);
        tapTile(picked[2]);
        settle(desk);
        screen_->state().selWindow = 0;
        screen_->state().inspector = StudioInspector::source;
        settle(desk);
        look(QStringLiteral("inspector_3d_studio"), sidePanel());
        walkFoldedSections(desk, QStringLiteral("inspector_3d_studio"), QString());
        QWidget* edit = nullptr;
        for (QWidget* w : screen_->findChildren<QWidget*>(QStringLiteral("studioEdit")))
            if (w->isVisible())
                edit = w;
        ASSERT_TRUE(edit) << "the studio box's panel offers its workspace";
        scrollIntoView(edit);
        click(edit);
        LiveStudioWorkspace* ws = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (ws = dynamic_cast<LiveStudioWorkspace*>(nav_->currentPage())) != nullptr; }, 10000));
        testsupport::settle();
        auto* modes = ws->findChild<ZqSegmented*>();
        ASSERT_TRUE(modes);
        for (int mode = 0; mode < 2; ++mode) {
            QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(mode).center());
            testsupport::settle();
            for (const char* tab : {"Look", "People", "Lights", "Camera"}) {
                QWidget* item = shownChild(ws, QLatin1String(tab));
                ASSERT_TRUE(item) << tab;
                click(item);
                testsupport::settle();
                look(QStringLiteral("studio_%1_%2").arg(mode ? QStringLiteral("advanced") : QStringLiteral("simple"), QLatin1String(tab)), ws);
                modes = ws->findChild<ZqSegmented*>();
            }
        }
        QAbstractButton* done = testsupport::shownButton(ws, QStringLiteral("Done"));
        ASSERT_TRUE(done);
        click(done);
        ASSERT_TRUE(waitUntil([&] { return nav_->currentPage() == screen_.data(); }, 5000));
        settle(desk);
        // The studio box comes back in the scene's layout editor: closed by its Done.
        for (QAbstractButton* b : screen_->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->visibleRegion().isEmpty() && b->text() == QLatin1String("Done")) {
                click(b);
                settle(desk);
                break;
            }
        const QList<SceneTile*> back = sceneTiles();
        ASSERT_FALSE(back.isEmpty());
        tapTile(back[0]);
        settle(desk);
    }

    // Every part of the desk in the look in force.
    void walkDesk(LiveStudioDesk& desk)
    {
        look(QStringLiteral("desk"));
        walkTabStrips(desk);
        walkInspectors(desk);
        lookAtSheetOf(desk, QStringLiteral("deskMore"), QStringLiteral("more_sheet"));
        lookAtSheetOf(desk, QStringLiteral("Go Live"), QStringLiteral("go_live_sheet"));
        // The output settings open in the side panel, not as a sheet.
        lookAtSheetOf(desk, QStringLiteral("Output settings"), QStringLiteral("output_settings"), 200);
        walkFoldedSections(desk, QStringLiteral("output_settings"), QStringLiteral("outputSettingsPanel"));
        walkTeleprompter(desk);
        walkDataDesk(desk);
        walkStudioWorkspace(desk);
        // The call page, opened from the desk's bar, with the stand-in server's call started.
        lookAtPageOf(desk, QStringLiteral("deskVideoCall"), QStringLiteral("guests_call_page"), [](QWidget* page) {
            auto* call = qobject_cast<VideoCallScreen*>(page);
            return call && !call->busy() && VideoCallService::instance().running();
        });
        lookAtPageOf(desk, QStringLiteral("IP Camera"), QStringLiteral("ip_camera"), [this](QWidget* page) { return page != screen_.data(); });
    }

    LiveProject project_;
    std::unique_ptr<testsupport::FakeVideoCallServer> callServer_;
    std::unique_ptr<QWidget> host_;
    Navigator* nav_ = nullptr;
    QPointer<LiveStreamScreen> screen_;
    std::unique_ptr<testsupport::DarkAppearance> dark_;
    QString lookName_ = QStringLiteral("dark");
    // Panels paged in this look (a look's panels apart from the other look's).
    QSet<QString> paged_;
    QTemporaryDir studioHome_;
    QByteArray oldHome_;
};

} // namespace

// One studio run, walked in the dark look and then in the light one.
TEST_F(LiveDeskReading, EveryPartOfTheDeskReadsInDarkAndLight)
{
    // The list holds this run's figures only.
    QFile::remove(QString::fromStdString((testsupport::buildDir() / "screenshots" / "desk_contrast.txt").string()));
    LiveStudioDesk& desk = open();
    walkDesk(desk);
    turnLight(desk);
    readMicrophoneHintAgain();
    walkDesk(desk);
}

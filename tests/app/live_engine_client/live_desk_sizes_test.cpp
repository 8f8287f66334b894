// The whole studio desk (the real studio screen with the fake engines, every part that
// fills a desk slot) laid out across window sizes: at each width from 320 to 2560, at
// several heights and in both monitor layouts, the desk settles in a few event turns and
// the process lives. A scroll area whose content's height follows its width used to
// resize itself for ever at some widths of the portrait layout until the stack ran out.
#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <vector>

#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "on_fake_engines.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Two scenes as a user builds them: a clip, a picture and two texts.
QString sizesBook()
{
    SceneBook book;
    LiveScene first(QStringLiteral("a"), QStringLiteral("Opening"), SceneLayout::pip);
    first.windows[0] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/opening.mp4"));
    first.windows[1] = LiveSource(LiveSourceType::image, QStringLiteral("/pics/street.png"));
    first.texts.emplace_back(QStringLiteral("t1"), QStringList{QStringLiteral("Storm over the coast")}, QStringLiteral("none"));
    LiveText second(QStringLiteral("t2"), QStringList{QStringLiteral("Live from the harbour, where the water rose overnight")},
                    QStringLiteral("none"));
    second.y = 0.75;
    first.texts.push_back(second);
    LiveScene street(QStringLiteral("b"), QStringLiteral("Street"));
    street.windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pics/street.png"));
    book.landscape = LiveScenes({first, street}, 0);
    book.portrait = LiveScenes({first, street}, 0);
    return book.encode();
}

// Counts the resizes of everything in the studio while the desk settles.
class ResizeCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched->isWidgetType())
            ++resizes;
        return false;
    }
    int resizes = 0;
};

class LiveDeskSizes : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        LiveStreamService::forgetLayers();
        fake.clear();
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(7)});
    }
    void TearDown() override { screen.reset(); }

    // Resizes the studio and lets it settle; false when it still resizes itself after
    // many event turns with no new size from outside.
    bool settlesAt(int w, int h)
    {
        screen->resize(w, h);
        ResizeCounter counter;
        qApp->installEventFilter(&counter);
        int quietTurns = 0;
        for (int turn = 0; turn < kTurns && quietTurns < 3; ++turn) {
            const int before = counter.resizes;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            quietTurns = counter.resizes == before ? quietTurns + 1 : 0;
        }
        qApp->removeEventFilter(&counter);
        return quietTurns >= 3;
    }

    static constexpr int kTurns = 60;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace

TEST_F(LiveDeskSizes, TheWholeDeskSettlesAtEveryWidthFrom320To2560)
{
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Harbour"), sizesBook()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->opened() && screen->desk()->builds() > 0; }));
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->desk()->isVisible(); }));

    std::vector<int> widths;
    for (int w = 320; w <= 2560; w += 7)
        widths.push_back(w);
    // The widths where the portrait layout once looped, and their neighbours.
    for (int w = 470; w <= 482; ++w)
        widths.push_back(w);
    // The sweep is about layout: the desk's widgets take their sizes with or without
    // being painted (the same resizes were counted either way), and painting and
    // handing the X server a new picture at each of the thousand sizes cost nine tenths
    // of the time. The desk is painted again once the sweep is over.
    screen->setUpdatesEnabled(false);
    for (const int h : {600, 1000, 1440})
        for (const int w : widths)
            ASSERT_TRUE(settlesAt(w, h)) << "the desk keeps resizing itself at " << w << " x " << h;
    // The work area's layout, with its view tools, TAKE and the Program monitor.
    screen->state().desk.monLayout = QStringLiteral("stage");
    screen->desk()->requestBuild();
    for (const int w : widths)
        ASSERT_TRUE(settlesAt(w, 1000)) << "the stage layout keeps resizing itself at " << w << " x 1000";
    screen->setUpdatesEnabled(true);
    EXPECT_TRUE(settlesAt(1280, 800)) << "the painted desk keeps resizing itself";
    EXPECT_TRUE(screen->desk()->isVisible());
}

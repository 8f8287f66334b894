// A table bound to an election state on the real program engine: the state a phone
// sends (the characters server's election callback) reaches the bound cells, and the
// cells' new texts reach the program picture.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <memory>

#include "app/models/live/election_state.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/scene_book.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/services/font_service.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "live_fakes.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "program_on_fake_sources.h"
#include "support/channel_client.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;

namespace {

// Turns a grabbed preview reply into a picture. The reply holds width and height as two 4-byte
// numbers, then the pixels, 4 bytes each with no padding between rows. A missing, short or
// ill-sized reply gives a null image, which settledPicture takes as "nothing yet" and grabs again.
QImage tableEnginePicture(const std::optional<QByteArray>& bytes)
{
    if (!bytes || bytes->size() < 8)
        return {};
    // Puts the number together byte by byte, lowest first, so neither alignment nor the host's
    // byte order matters: 80 02 00 00 in hex reads as 640. The top byte is widened to unsigned
    // before its shift, as it could reach the sign bit.
    const auto word = [&](int at) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes->constData());
        return int(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
    };
    const int w = word(0);
    const int h = word(4);
    // The product is taken in size_t, so large header values do not overflow an int. A 2x1 picture
    // must come as exactly 8 + 2 * 1 * 4 = 16 bytes.
    if (w <= 0 || h <= 0 || size_t(bytes->size()) != 8 + size_t(w) * h * 4)
        return {};
    // The inner QImage only borrows the reply's memory. Converting to another format makes a
    // picture with its own pixels, which may outlive the bytes.
    return QImage(reinterpret_cast<const uchar*>(bytes->constData()) + 8, w, h, w * 4, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGB32);
}

// The dark pixels inside a cell's rectangle: its ink on the white fill.
int tableCellInk(const QImage& shot, const LiveText& cell)
{
    // The cell's place and size are fractions of the picture, so they are scaled by the shot's own
    // size. Two pixels are left out at each edge, and a pixel counts as ink when its red is below
    // 90.
    int ink = 0;
    for (int y = int(cell.y * shot.height()) + 2; y < int((cell.y + cell.boxH) * shot.height()) - 2; ++y)
        for (int x = int(cell.x * shot.width()) + 2; x < int((cell.x + cell.boxW) * shot.width()) - 2; ++x)
            ink += qRed(shot.pixel(x, y)) < 90;
    return ink;
}

// A state with one party whose id is the one the test's table names in elState. Only the seats won
// differ between two calls, so a changed picture comes from that figure.
ElectionState tableEngineState(int won)
{
    std::vector<ElectionParty> parties;
    parties.emplace_back(QStringLiteral("#336699"), QStringLiteral("p1"), QStringLiteral("Alpha"), QStringLiteral("AL"),
                         std::nullopt, won);
    return ElectionState(QStringLiteral("Uttar"), QStringLiteral("es_UP"), 80, true, std::move(parties));
}

} // namespace

TEST(LiveTableEngine, APostedStateChangesTheBoundCellsOnTheProgramPicture)
{
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    const auto plugins = enginefixtures::registerProgramOnFakeSources(embedding);
    ASSERT_TRUE(plugins.program);
    LiveStreamService::forgetLayers();

    LiveScene scene(QStringLiteral("a"), QStringLiteral("Results"));
    scene.customRects = std::vector<SceneRect>{};
    scene.windows.clear();
    scene.tables.emplace_back(QStringLiteral("tb_results"), false, false);
    // A reference into the scene's list: adding another table could move the element and leave it
    // dangling.
    LiveTable& table = scene.tables.back();
    table.y = 0.3;
    table.w = 0.8;
    table.h = 0.3;
    table.dataSrc = QStringLiteral("election");
    table.elState = QStringLiteral("es_UP");
    table.colField = {QStringLiteral("short"), QStringLiteral("won")};
    // One row of two columns, matching the two entries of colField. This makes the cells, so it
    // has to run before the loop that binds each of them.
    scene.setTableShape(table, 1, 2, &PcTables::newCell);
    for (LiveText& t : scene.texts) {
        t.variable = PcTables::cellVariable(table, t);
        // With auto size off both figures are drawn at one size, which lets the test compare the
        // ink of 7 with that of 88.
        t.autoSize = false;
        t.sizeFrac = 0.15;
        // Blank until the state arrives: a late first build cannot pass for a figure.
        t.items = QStringList{QString()};
    }
    SceneBook book;
    book.landscape = LiveScenes({scene}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Results"), book.encode()));

    auto screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks());
    LiveTextRenderer* renderer = LiveTextRenderer::of(screen.get());
    renderer->ensureFont = [](QString) -> QCoro::Task<void> { co_return; };
    renderer->fontSource = [](const QString&) {
        return LiveFontSource{QStringLiteral("file:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), true};
    };
    ASSERT_TRUE(testsupport::spinUntil([&] { return screen->opened(); }, 60000));
    run(screen->restartPreview());
    LiveVariableFeed* feed = LiveVariableFeed::of(screen.get());
    const auto wonCell = [&]() -> const LiveText& {
        for (const LiveText& t : screen->state().scenes().scenes[0].texts) {
            if (t.cellC == 1)
                return t;
        }
        return screen->state().scenes().scenes[0].texts.front();
    };
    // Two grabs in a row that agree, differ from `unlike` and show more ink in the cell
    // than `below`; the
    // answer is latched, as spinUntil asks once more after the loop.
    const auto settledPicture = [&](int below, const QImage& unlike) {
        QImage shot;
        QImage last;
        bool found = false;
        int grabs = 0;
        const bool settled = testsupport::spinUntil(
            [&] {
                if (found)
                    return true;
                ++grabs;
                shot = tableEnginePicture(run(LiveStreamService::grabPreview()));
                // A null grab leaves `last` as it was, so the next good grab is still compared
                // with the previous good one.
                if (shot.isNull())
                    return false;
                const bool same = !last.isNull() && shot == last;
                last = shot;
                found = same && shot != unlike && tableCellInk(shot, wonCell()) > below;
                return found;
            },
            60000);
        EXPECT_TRUE(settled) << "size " << shot.width() << "x" << shot.height() << ", ink "
                             << (shot.isNull() ? -1 : tableCellInk(shot, wonCell())) << " over " << below << ", grabs " << grabs;
        return shot;
    };

    // Accepts any settled picture: a null image equals no real shot, and even a cell with 0 dark
    // pixels is above -1.
    const QImage before = settledPicture(-1, QImage());
    feed->applyRemoteElectionState(tableEngineState(7));
    EXPECT_EQ(wonCell().items, QStringList{QStringLiteral("7")});
    // The cell's words change at once, the picture only later. A settled picture still showing the
    // blank cell equals `before` and is passed over.
    const QImage seven = settledPicture(20, before);
    feed->applyRemoteElectionState(tableEngineState(88));
    EXPECT_EQ(wonCell().items, QStringList{QStringLiteral("88")});
    // Two figures hold more ink than one.
    const QImage eightyEight = settledPicture(tableCellInk(seven, wonCell()) + 20, seven);

    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_texts";
    std::filesystem::create_directories(dir);
    eightyEight.save(QString::fromStdString((dir / "table_bound_program.png").string()));
    // Taken down in order of use: first the screen, then the live service, and the embedded engine
    // last.
    screen.reset();
    run(LiveStreamService::stopLive());
    embedding.shutdown();
}

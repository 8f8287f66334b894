// How the frames list and the saved packages list start: their loading state until the
// first read has ended (never the empty message before it), then the list, the empty
// message or, for a read that throws, an error in place of a spinner that never stops.
#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

#include "app/screens/live_studio/frames/live_frames_list_screen.h"
#include "app/screens/live_studio/frames/pc_mbvt_list_dialog.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"

namespace {

// Two tests compare what LiveFramesListScreen and PcMbvtListDialog show before and after their
// first read. The first replaces both loaders with coroutines that wait on one timer, so both
// widgets can be examined while their reads are pending and then let go together. The second
// leaves the real loaders in place and reads an isolated home. The loaders are static and outlive
// a test, which is why the first one clears them at its end.
enum class ListEnd { nothing, something, throws };

MbvtItem listStartPackage()
{
    MbvtItem item;
    item.path = QStringLiteral("/packages/evening.mbvt");
    item.name = QStringLiteral("Evening news");
    return item;
}

TEST(FrameListsStart, LoadingUntilTheFirstReadEnds)
{
    testsupport::IsolatedHome home;
    const std::vector<std::pair<ListEnd, const char*>> cases = {
        {ListEnd::nothing, "empty"}, {ListEnd::something, "list"}, {ListEnd::throws, "error"}};
    for (const auto& [end, shown] : cases) {
        SCOPED_TRACE(shown);
        // Declared before the widgets and so destroyed after them; both loaders hold it by
        // reference.
        QTimer gate;
        gate.setSingleShot(true);
        std::optional<bool> askedPortrait;
        // The coroutine still reads its captures after the wait, so this closure has to stay alive
        // until the read has ended.
        LiveFramesListScreen::setLoaderForTesting([&, end = end](bool portrait) -> QCoro::Task<LiveFramesListScreen::Listing> {
            askedPortrait = portrait;
            co_await qCoro(&gate, &QTimer::timeout);
            if (end == ListEnd::throws)
                throw std::runtime_error("store gone");
            LiveFramesListScreen::Listing listing;
            if (end == ListEnd::something)
                listing.blanks.append(BlankFrame{QStringLiteral("b1"), QStringLiteral("Blank 1"), {}, true});
            co_return listing;
        });
        PcMbvtListDialog::setLoaderForTesting([&, end = end]() -> QCoro::Task<QList<MbvtItem>> {
            co_await qCoro(&gate, &QTimer::timeout);
            if (end == ListEnd::throws)
                throw std::runtime_error("folder gone");
            co_return end == ListEnd::something ? QList<MbvtItem>{listStartPackage()} : QList<MbvtItem>{};
        });

        LiveFramesListScreen frames(*ProjectTypeConfig::lookup(720, 1280));
        PcMbvtListDialog packages(1280, 720);
        EXPECT_TRUE(frames.loading());
        EXPECT_TRUE(frames.frames().empty() && frames.blankFrames().isEmpty());
        // An unset optional means not read yet; a finished read of nothing gives an empty list
        // instead.
        EXPECT_FALSE(packages.items());
        frames.show();
        packages.show();
        EXPECT_EQ(frames.shownState(), "loading");
        EXPECT_EQ(packages.shownState(), "loading");
        EXPECT_EQ(askedPortrait, std::optional<bool>(true)) << "the read started as the page was shown";

        // Started once both loaders are waiting: a single-shot timeout that fired earlier would be
        // missed and the reads would never end.
        gate.start(0);
        // A read that throws must also end the loading and give items() a value, or the "error"
        // pass would time out here.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !frames.loading() && packages.items().has_value(); }));
        EXPECT_EQ(frames.shownState(), shown);
        EXPECT_EQ(packages.shownState(), shown);
        EXPECT_EQ(frames.loadFailed(), end == ListEnd::throws);
        EXPECT_EQ(packages.loadFailed(), end == ListEnd::throws);
    }
    LiveFramesListScreen::setLoaderForTesting({});
    PcMbvtListDialog::setLoaderForTesting({});
}

TEST(FrameListsStart, TheRealStoresOfAFreshHomeAreEmpty)
{
    testsupport::IsolatedHome home;
    LiveFramesListScreen frames(*ProjectTypeConfig::lookup(1280, 720));
    PcMbvtListDialog packages(1280, 720);
    frames.show();
    packages.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !frames.loading() && packages.items().has_value(); }));
    EXPECT_EQ(frames.shownState(), "empty");
    EXPECT_EQ(packages.shownState(), "empty");
}

} // namespace

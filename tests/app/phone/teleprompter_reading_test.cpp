// The teleprompter screen's output and reading control against the fake plug-in: opening
// and its failures, the countdown, start, stop and the speed steps, the status poll with
// its size wait and its one-call-at-a-time rule, the monitor's shape and the time line.
// The clock and the countdown's second are the test's own.

#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"
#include "app/screens/teleprompter_pc_screen/tp_mirror_view.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/services/teleprompter_remote_server.h"

#include "support/event_wait.h"
#include "support/fake_teleprompter.h"
#include "support/isolated_home.h"
#include "support/root_shot.h"
#include "support/run_task.h"

#include <frame_forge/frame_forge.h>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>

using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::run;
using testsupport::waitUntil;

namespace {

QString trText(const EncodableValue& args, const char* key)
{
    const auto* map = args.getIf<EncodableMap>();
    const auto it = map ? map->find(EncodableValue(key)) : EncodableMap::const_iterator();
    // The null check has to come first: without a map, the iterator is only a default one and must
    // be neither compared nor followed.
    if (!map || it == map->end() || !it->second.getIf<std::string>())
        return QStringLiteral("<none>");
    return QString::fromStdString(*it->second.getIf<std::string>());
}

// Accepts a double or a 32-bit integer, since a number can arrive as either. Anything else, a
// missing key included, gives -1, so a real -1 could not be told apart.
double trNumber(const EncodableValue& args, const char* key)
{
    const auto* map = args.getIf<EncodableMap>();
    const auto it = map ? map->find(EncodableValue(key)) : EncodableMap::const_iterator();
    if (!map || it == map->end())
        return -1;
    if (const auto* d = it->second.getIf<double>())
        return *d;
    if (const auto* i = it->second.getIf<int32_t>())
        return *i;
    return -1;
}

// Time stands still unless a test moves it: nowMs is the screen's clock, and each countdown second
// lasts until the test fires the timer named second. The plug-in is a fake that records its calls
// and answers from replies.
class TeleprompterReadingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The service's live state is static and would otherwise carry over from the test before;
        // TearDown() clears it again for the same reason.
        TeleprompterPcService::live() = TpLive();
        fake.replies["setScript"] = EncodableValue(true);
        EncodableMap opened;
        // The answer to a successful opening. Its 1920 x 1080 is the size from which the resize
        // checks later start.
        opened[EncodableValue("ok")] = EncodableValue(true);
        opened[EncodableValue("width")] = EncodableValue(int32_t(1920));
        opened[EncodableValue("height")] = EncodableValue(int32_t(1080));
        fake.replies["openOutput"] = EncodableValue(opened);
        hooks.nowMs = [this] { return nowMs; };
        // Notes the requested time but does not wait for it: the coroutine sleeps until second
        // fires. A timeout that comes while nothing is waiting is lost, so a test must first see
        // the countdown under way.
        hooks.wait = [this](int ms) -> QCoro::Task<void> {
            waits.push_back(ms);
            co_await qCoro(&second, &QTimer::timeout);
        };
        // Stands in for the question to the user, counting how often it is asked and giving the
        // answer the test has set.
        hooks.confirmClose = [this](QWidget*) -> QCoro::Task<bool> {
            ++closeQuestions;
            co_return closeAnswer;
        };
        // One start gives one timeout. A repeating timer at 0 ms would run through the whole
        // countdown at once.
        second.setSingleShot(true);
    }
    void TearDown() override
    {
        // The screen goes first, because its hooks use nowMs, waits and second, which are declared
        // after it and would otherwise be destroyed before it.
        screen.reset();
        // The remote server is a singleton, and the poll test leaves it running on purpose.
        TeleprompterRemoteServer::instance().stop();
        TeleprompterPcService::onHotkey(nullptr);
        TeleprompterPcService::live() = TpLive();
    }

    // A loaded screen with the output opened on it, its poll and ticker held still.
    TeleprompterPcScreen& opened(const QString& text = QStringLiteral("one two three four five six seven eight"))
    {
        // The rundown has to be in the service before the screen is built, since the screen loads
        // its script from there.
        run(TeleprompterPcService::setRundown({{"a", "News", text}}));
        screen = std::make_unique<TeleprompterPcScreen>(nullptr, hooks);
        screen->resize(1000, 900);
        // Waits for the screen's first status call as well as its loading, so that this call
        // cannot fall into the counts a test takes later.
        EXPECT_TRUE(waitUntil([&] { return !screen->_loading && fake.count("status") > 0; }));
        run(screen->_openOn(QStringLiteral("m1")));
        EXPECT_TRUE(screen->_open);
        // From here on a test polls and ticks by calling the methods itself. A timer still running
        // would add status calls and move the position in between.
        screen->_pollTimer.stop();
        screen->_tickTimer.stop();
        fake.status(true, false, 0);
        return *screen;
    }
    // Makes one status call and waits for its answer, which lets calls sent earlier without
    // waiting reach the fake. It adds one to the status count itself.
    void settle() { run(TeleprompterPcService::status()); }
    // The overlay texts in the order they were sent; an empty one means the overlay was cleared.
    QStringList overlays() const
    {
        QStringList out;
        for (const auto& call : fake.calls)
            if (call.method == "setOverlay")
                out << trText(call.args, "text");
        return out;
    }
    // Lets the countdown's current second pass.
    void passSecond()
    {
        // The size is taken before the timer fires, so a new entry proves that the countdown has
        // moved on and sleeps again. The last second brings no further wait, which is why a
        // countdown at 0 also ends this one.
        const size_t before = waits.size();
        second.start(0);
        ASSERT_TRUE(waitUntil([&] { return waits.size() > before || screen->_countdownLeft == 0; }));
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    // Takes the embedding in its constructor, so it must be declared after it.
    testsupport::FakeTeleprompter fake{embedding};
    TeleprompterPcScreen::Hooks hooks = TeleprompterPcScreen::defaultHooks();
    std::unique_ptr<TeleprompterPcScreen> screen;
    qint64 nowMs = 1'000'000;
    std::vector<int> waits;
    QTimer second;
    int closeQuestions = 0;
    bool closeAnswer = true;
};

} // namespace

TEST_F(TeleprompterReadingTest, OpeningSendsTheScriptAndFailuresSayWhy)
{
    TeleprompterPcScreen& s = opened();
    EXPECT_EQ(trText(fake.last("openOutput"), "monitor"), QStringLiteral("m1"));
    EXPECT_EQ(fake.count("setScript"), 1);
    // The info line is sent without the opening waiting for it, so it may arrive a moment later.
    EXPECT_TRUE(waitUntil([&] { return fake.count("setInfo") > 0; }));
    // Only the first seven characters are compared, because the elapsed and total time follow the
    // speed.
    EXPECT_EQ(trText(fake.last("setInfo"), "text").left(7), QStringLiteral("120 wpm"));
    EXPECT_TRUE(s.controlsSlot("tpTransportSlot")->isVisibleTo(&s));
    run(s._closeOutput());
    EXPECT_FALSE(s.controlsSlot("tpTransportSlot")->isVisibleTo(&s));

    // A plain false is a plug-in that refused; remove() below is a plug-in that is not there at
    // all. The two give different messages.
    fake.replies["openOutput"] = EncodableValue(false);
    run(s._openOn(QString()));
    EXPECT_EQ(s._lastMessage, QStringLiteral("The teleprompter could not open. Please try again."));
    fake.remove();
    run(s._openOn(QString()));
    EXPECT_EQ(s._lastMessage, QStringLiteral("The teleprompter screen is not part of this version of the app yet."));
    EXPECT_FALSE(s._open);

    // The fake is already gone here, yet the message is about the script: the check for a blank
    // script comes before the plug-in is called.
    s._script->setPlainText(QStringLiteral("   "));
    run(s._openOn(QString()));
    EXPECT_EQ(s._lastMessage, QStringLiteral("Type the script first."));
}

TEST_F(TeleprompterReadingTest, CountdownInWordsThenPlaysAtTheDerivedSpeed)
{
    TeleprompterPcScreen& s = opened();
    s._countdownStyle = QStringLiteral("words");
    auto* start = s.findChild<QPushButton*>(QStringLiteral("tpStart"));
    auto* counting = s.findChild<QLabel*>(QStringLiteral("tpCountingDown"));
    // Detached, because the task ends only after the countdown, and the countdown needs this test
    // to go on and fire its seconds.
    TeleprompterPcScreen::_detach(s._togglePlay());
    ASSERT_TRUE(waitUntil([&] { return s._countdownLeft == 3; }));
    EXPECT_EQ(counting->text(), QStringLiteral("Starting in 3\u2026"));
    EXPECT_FALSE(start->isEnabled());
    // A second Start while counting is refused.
    run(s._togglePlay());
    passSecond();
    EXPECT_EQ(s._countdownLeft, 2);
    passSecond();
    EXPECT_EQ(s._countdownLeft, 1);
    // The last second is fired directly and followed by a wait for _playing, since passSecond()
    // would already return at 0, before the play call is done.
    second.start(0);
    ASSERT_TRUE(waitUntil([&] { return s._playing; }));
    settle();
    // One word for each of 3, 2 and 1, then an empty text that clears the overlay as reading
    // starts. A second countdown from the refused Start would have added words here and waits
    // below.
    EXPECT_EQ(overlays(), (QStringList{"Ready", "Set", "Go", ""}));
    EXPECT_EQ(fake.count("play"), 1);
    EXPECT_DOUBLE_EQ(trNumber(fake.last("play"), "pixelsPerSecond"), s._pixelsPerSecond());
    // Keeps the comparison above from passing with both sides at 0.
    EXPECT_GT(s._pixelsPerSecond(), 0);
    EXPECT_EQ(waits, (std::vector<int>{1000, 1000, 1000}));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(start->text(), QStringLiteral("Pause"));
}

TEST_F(TeleprompterReadingTest, StopDuringTheCountdownPlaysNothing)
{
    TeleprompterPcScreen& s = opened();
    TeleprompterPcScreen::_detach(s._togglePlay());
    ASSERT_TRUE(waitUntil([&] { return s._countdownLeft == 3; }));
    run(s._stopRead());
    EXPECT_EQ(s._countdownLeft, 0);
    // The countdown is still asleep on the timer after Stop. Firing it wakes the coroutine, which
    // must notice that the count is gone and end without playing.
    second.start(0);
    settle();
    settle();
    EXPECT_EQ(fake.count("play"), 0);
    EXPECT_EQ(fake.count("goToTop"), 1);
    EXPECT_EQ(overlays().last(), QString());
    EXPECT_EQ(waits.size(), 1u) << "the countdown ended at its next second";
    EXPECT_FALSE(s._playing);
}

TEST_F(TeleprompterReadingTest, StartInsideAtTheEndAndPause)
{
    TeleprompterPcScreen& s = opened();
    const double end = s._endY();
    // Makes sure that 3 lies well inside the script and is not mistaken for its end.
    ASSERT_GT(end, 10);
    // tops marks the case that goes back to the top and counts down; the others must play without
    // either. A position 1 px short of the end already counts as the end.
    struct Case {
        double y;
        bool loop;
        int tops;
        const char* why;
    } cases[] = {
        {3, false, 0, "inside the script: plays at once"},
        {end - 1, false, 1, "at the end without loop: to the top, then the countdown"},
        {end - 1, true, 0, "at the end with loop: plays on"},
    };
    for (const Case& c : cases) {
        // Each case counts its calls from zero.
        fake.calls.clear();
        s._loop = c.loop;
        fake.status(true, false, c.y);
        TeleprompterPcScreen::_detach(s._togglePlay());
        if (c.tops) {
            ASSERT_TRUE(waitUntil([&] { return s._countdownLeft == 3; })) << c.why;
            run(s._stopRead());
            // Lets the stopped countdown wake and finish, so that it is not still waiting on the
            // timer when the next case begins.
            second.start(0);
            settle();
            EXPECT_EQ(fake.count("goToTop"), 2) << c.why; // the end's and Stop's
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return s._playing; })) << c.why;
        EXPECT_EQ(fake.count("play"), 1) << c.why;
        EXPECT_EQ(fake.count("goToTop"), 0) << c.why;
        EXPECT_EQ(s._countdownLeft, 0) << c.why;
        // The fake now reports that it is playing, so the same toggle has to pause.
        fake.status(true, true, c.y);
        run(s._togglePlay());
        EXPECT_FALSE(s._playing) << c.why;
        EXPECT_EQ(fake.count("pause"), 1) << c.why;
    }
}

TEST_F(TeleprompterReadingTest, SpeedSteps)
{
    TeleprompterPcScreen& s = opened();
    // The step shrinks at low speeds and depends on the direction at the borders: 40 goes up by 10
    // but down by 5, and 10 goes up by 5 but down by 1. The range ends at 1 and 260, where a
    // further step changes nothing.
    struct Case {
        double from;
        double up;
        double down;
    } cases[] = {{120, 130, 110}, {40, 50, 35}, {10, 15, 9}, {1, 2, 1}, {260, 260, 250}, {9, 10, 8}};
    for (const Case& c : cases) {
        s._wpm = c.from;
        s._nudgeSpeed(10);
        EXPECT_EQ(s._wpm, c.up) << c.from;
        s._wpm = c.from;
        s._nudgeSpeed(-10);
        EXPECT_EQ(s._wpm, c.down) << c.from;
    }
    s._wpm = 120;
    s._playing = true;
    // Only the sign of the argument counts: 1 raises 120 to 130, just as 10 does in the table.
    s._nudgeSpeed(1);
    settle();
    EXPECT_DOUBLE_EQ(trNumber(fake.last("setSpeed"), "pixelsPerSecond"), s._pixelsPerSecond());
    // One step must reach four places: the output, the live state, the saved setting and the
    // label.
    EXPECT_EQ(TeleprompterPcService::live().wpm, 130);
    EXPECT_EQ(run(TeleprompterPcService::getWpm()), 130);
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("tpTransportSpeed"))->text(), QStringLiteral("130 wpm"));
}

TEST_F(TeleprompterReadingTest, PollFollowsTheOutput)
{
    TeleprompterPcScreen& s = opened();
    // A tick while the previous answer is out asks nothing.
    const int asked = fake.count("status");
    // The first tick sends a call and leaves _statusPending set; the second finds it set and sends
    // nothing. With the call made by settle() that makes two.
    s._pollTick();
    s._pollTick();
    settle();
    EXPECT_EQ(fake.count("status"), asked + 2) << "one from the poll, one from settle";
    EXPECT_FALSE(s._statusPending);

    // Size: 8 px is no change; 9 px is adopted once 350 ms pass without a poll restarting the wait.
    fake.replies["status"].getIf<EncodableMap>()->at(EncodableValue("width")) = EncodableValue(int32_t(1928));
    run(s._poll());
    EXPECT_FALSE(s._resizeTimer.isActive());
    fake.replies["status"].getIf<EncodableMap>()->at(EncodableValue("width")) = EncodableValue(int32_t(1929));
    run(s._poll());
    EXPECT_TRUE(s._resizeTimer.isActive());
    EXPECT_EQ(s._resizeTimer.interval(), 350);
    // The new width is not taken over at the poll that sees it, only when the timer runs out.
    EXPECT_EQ(s._outW, 1920);
    // Adopting a size sends the script once more, so the count is taken before the wait.
    const int pushes = fake.count("setScript");
    ASSERT_TRUE(waitUntil([&] { return s._outW == 1929; }, 2000));
    EXPECT_TRUE(waitUntil([&] { return fake.count("setScript") == pushes + 1; }));

    // Playing and progress are taken over; the output gone by itself closes the screen.
    fake.status(true, true, s._endY() / 2);
    run(s._poll());
    EXPECT_TRUE(s._playing);
    EXPECT_NEAR(s._readProgress, 0.5, 0.01);
    TeleprompterRemoteServer::instance().start();
    ASSERT_TRUE(TeleprompterRemoteServer::instance().running());
    fake.status(false, false, 0);
    // opened() had stopped the poll; it is started again so that the screen finds out by itself
    // that the output has gone.
    s._startStatusPoll();
    ASSERT_TRUE(waitUntil([&] { return !s._open; }, 1000));
    EXPECT_FALSE(s._playing);
    EXPECT_FALSE(s.controlsSlot("tpTransportSlot")->isVisibleTo(&s));
    EXPECT_TRUE(TeleprompterRemoteServer::instance().running()) << "the phone remote keeps running";
}

TEST_F(TeleprompterReadingTest, MonitorMovesBetweenPollsAndTheTimeLineColours)
{
    // 60 words: a read of 30 s at 120 wpm, long enough for every time on the table below.
    QStringList words;
    // 60 words at 120 a minute take 30 s, while the longest time in the table is 20 s, so no jump
    // lands before the top.
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("w%1").arg(i);
    TeleprompterPcScreen& s = opened(words.join(QLatin1Char(' ')));
    // Without a height the shape falls back to 16:9. A very tall output, 100 / 1000 = 0.1, is held
    // at 0.5.
    EXPECT_DOUBLE_EQ(TpMirrorView::aspect(1920, 0), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(TpMirrorView::aspect(100, 1000), 0.5);
    const double pps = s._pixelsPerSecond();
    ASSERT_GT(pps, 0);
    // Between polls the position is estimated from the last known one: 0 plus half a second at the
    // reading speed, as the clock moves on by 500 ms.
    s._playing = true;
    s._knownY = 0;
    s._knownAt = nowMs;
    nowMs += 500;
    s._mirrorTick();
    EXPECT_NEAR(s._viewY, pps * 0.5, 1e-6);

    auto* left = s.findChild<QLabel*>(QStringLiteral("tpTimeLeft"));
    auto* endText = s.findChild<QLabel*>(QStringLiteral("tpTimeEnd"));
    // The time's ink, as its style sheet names it for the theme in force.
    const auto inkOf = [](QLabel* label) {
        // The lookbehind skips names that merely end in "color", such as background-color, so that
        // only the text colour matches. No match gives an invalid colour, which the check in the
        // loop catches.
        static const QRegularExpression colour(QStringLiteral("(?<![-\\w])color:\\s*(#[0-9a-fA-F]{6})"));
        return QColor(colour.match(label->styleSheet()).captured(1));
    };
    enum class Ink { red, orange, grey };
    struct Case {
        double seconds;
        bool loop;
        QString text;
        QString end;
        Ink ink;
    } cases[] = {
        {5, false, "0:05 left", "Ending soon", Ink::red},
        {10, false, "0:10 left", "Ending soon", Ink::orange},
        {0, false, "0:00 left", "End of script", Ink::red},
        {0, true, "0:00 left", "Starting again", Ink::red},
        {20, false, "0:20 left", "", Ink::grey},
    };
    for (const Case& c : cases) {
        s._loop = c.loop;
        // Turns seconds left into a position: 5 s left is five times the pixels per second before
        // the end of reading. The ticker is stopped, so the labels have to be refreshed by hand.
        s._jumpTo(s._readEndY() - c.seconds * pps);
        s._showViewY();
        EXPECT_EQ(left->text(), c.text);
        EXPECT_EQ(endText->text(), c.end) << c.text.toStdString();
        const QColor ink = inkOf(left);
        ASSERT_TRUE(ink.isValid()) << left->styleSheet().toStdString();
        EXPECT_EQ(inkOf(endText), ink) << c.text.toStdString();
        // Red sits where the hue circle closes, so it needs a range on both sides of 0. Grey has
        // no useful hue and is told by its low saturation.
        const int hue = ink.hslHue();
        switch (c.ink) {
        case Ink::red: EXPECT_TRUE(ink.hslSaturation() > 100 && (hue <= 12 || hue >= 345)) << c.text.toStdString() << " " << ink.name().toStdString(); break;
        case Ink::orange: EXPECT_TRUE(ink.hslSaturation() > 100 && hue >= 18 && hue <= 45) << c.text.toStdString() << " " << ink.name().toStdString(); break;
        case Ink::grey: EXPECT_LT(ink.hslSaturation(), 60) << c.text.toStdString() << " " << ink.name().toStdString(); break;
        }
    }
}

TEST_F(TeleprompterReadingTest, NoWordsShowsADashAndTheInfoLineAlone)
{
    // A text in square brackets is a note and not read aloud, so there are no words to time and
    // both times are empty.
    TeleprompterPcScreen& s = opened(QStringLiteral("[only a note]"));
    EXPECT_FALSE(s._secondsLeft());
    EXPECT_FALSE(s._elapsedOfTotal());
    s._showViewY();
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("tpTimeLeft"))->text(), QStringLiteral("\u2014"));
    s._pushInfo();
    settle();
    EXPECT_EQ(trText(fake.last("setInfo"), "text"), QStringLiteral("120 wpm"));

    s._script->setPlainText(QStringLiteral("one two three four five six seven eight"));
    // Changing the editor's text is not enough for the times: the script is pushed first, and then
    // the total is there.
    run(s._pushScript(true));
    ASSERT_TRUE(s._elapsedOfTotal());
    s._pushInfo();
    settle();
    EXPECT_EQ(trText(fake.last("setInfo"), "text"), QStringLiteral("120 wpm  \u00B7  ") + *s._elapsedOfTotal());
    EXPECT_TRUE(s._elapsedOfTotal()->startsWith(QStringLiteral("0:00 / ")));
}

TEST_F(TeleprompterReadingTest, TheOutputsTotalIsTheScriptCardsReadingTime)
{
    // 32 words at 120 wpm read in 16 s on the card; the output's info line and time left
    // count the same 16 s, not the run-out of half an output height after the last line.
    QStringList words;
    for (int i = 0; i < 32; ++i)
        words << QStringLiteral("word%1").arg(i);
    TeleprompterPcScreen& s = opened(words.join(QLatin1Char(' ')));
    EXPECT_EQ(s._readingTime(), QStringLiteral("16s"));
    ASSERT_TRUE(s._elapsedOfTotal());
    EXPECT_EQ(*s._elapsedOfTotal(), QStringLiteral("0:00 / 0:16"));
    // 32 / 120 of a minute is 16 s, and at the top all of it is left.
    EXPECT_EQ(s._secondsLeft(), 16);
    // _endY() includes the run-out, so it lies past the last word. The elapsed time must stop at
    // 16 s and the time left at 0 instead of counting on.
    s._jumpTo(s._endY());
    EXPECT_EQ(*s._elapsedOfTotal(), QStringLiteral("0:16 / 0:16"));
    EXPECT_EQ(s._secondsLeft(), 0);
}

TEST_F(TeleprompterReadingTest, CloseAsksOnlyWhileReading)
{
    TeleprompterPcScreen& s = opened();
    // Nothing is being read, so the output closes without a question.
    run(s._confirmClose());
    EXPECT_EQ(closeQuestions, 0);
    EXPECT_FALSE(s._open);
    EXPECT_EQ(fake.count("closeOutput"), 1);

    run(s._openOn(QStringLiteral("m1")));
    // Set by hand, as only the flag matters for the question; a refusal then has to leave the
    // output open.
    s._playing = true;
    closeAnswer = false;
    run(s._confirmClose());
    EXPECT_EQ(closeQuestions, 1);
    EXPECT_TRUE(s._open);
    closeAnswer = true;
    run(s._confirmClose());
    EXPECT_FALSE(s._open);
    EXPECT_FALSE(TeleprompterPcService::live().open);
}

// Uses the real plug-in on a real display instead of the fake, with only the countdown's second
// still under the test's control. Its pictures show the screen's own window and the whole display.
TEST(TeleprompterOutputXvfb, ReadingWithTheCountdownAndTheOperatorWindow)
{
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    TeleprompterPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
    TeleprompterPcService::live() = TpLive();
    run(TeleprompterPcService::setRundown({{"a", "Top story",
                                            "## Top story\nGood evening, the river rose again tonight.\n"
                                            "## Weather\nRain until the morning [PAUSE]\nStay with us."}}));
    // Declared before the screen, so it outlives it: the wait hook holds a reference to this
    // timer.
    QTimer second;
    second.setSingleShot(true);
    TeleprompterPcScreen::Hooks hooks = TeleprompterPcScreen::defaultHooks();
    hooks.wait = [&second](int) -> QCoro::Task<void> { co_await qCoro(&second, &QTimer::timeout); };
    auto screen = std::make_unique<TeleprompterPcScreen>(nullptr, hooks);
    screen->resize(1000, 1000);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->_loading; }));
    run(screen->_openOn(QString(), true));
    ASSERT_TRUE(screen->_open);
    ASSERT_TRUE(waitUntil([&] { return screen->_pics.has_value(); }));

    TeleprompterPcScreen::_detach(screen->_togglePlay());
    ASSERT_TRUE(waitUntil([&] { return screen->_countdownLeft == 3; }));
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("teleprompter_transport_counting")));
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("teleprompter_output_countdown")));
    run(screen->_stopRead());
    // Wakes the stopped countdown so that it ends here and does not sleep on while the next
    // pictures are taken.
    second.start(0);
    screen->_jumpTo(screen->_endY() / 3);
    EXPECT_TRUE(waitUntil([&] { return screen->_knownY > 0; }));
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("teleprompter_transport_monitor")));

    run(screen->_setOperator(true));
    EXPECT_TRUE(screen->_operatorOpen);
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("teleprompter_operator")));
    run(screen->_closeOutput());
    // Asks the plug-in itself, not the screen's own flag, whether the output is closed.
    EXPECT_FALSE(run(TeleprompterPcService::status()).value(QStringLiteral("open")).toBool());
    screen.reset();
}

/*
 * Tests the follow-up sheet: what it starts with, what it sends, and how it behaves while saving
 * and after a refusal. The fixture signs in against a fake backend filled with a small data set,
 * freezes the sheet's clock and opens sheets on a host widget. Tests fill in the controls, run the
 * sheet's pick and save coroutines to completion, and compare the recorded request bodies and the
 * finish code. Clock, pickers and services are replaced process-wide, so each test's end restores
 * them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/widgets/date_pick_dialog.h"
#include "app/widgets/followup_sheet.h"
#include "app/widgets/time_pick_dialog.h"
#include "support/backend_services.h"
#include "support/reading_contrast.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/look_faults.h"
#include "support/org_data_set.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/pictures_arrived.h"
#include "support/real_input.h"
#include "support/reply_hold.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::OrgDataSet;

std::string cardsApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// Local times here are those of the process's zone, a half-hour one (+05:30) set by the
// test entry, so a conversion that drops the offset or the half hour shows.
class FollowupSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        // The data set has to exist before the sign-in, which takes its token from it. Its first
        // user is the customer that the sheets are opened for.
        org = std::make_unique<OrgDataSet>(backend, 30);
        userId = org->users().front().value("id", 0LL);
        signIn("admin");
        host = std::make_unique<QWidget>();
        host->resize(900, 760);
        host->show();
        // Makes "today" the 5th of March 2024, 09:05, so the proposed dates and the calendar's
        // range come out the same on any day.
        FollowupSheet::setClockForTesting([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 5)); });
    }
    void TearDown() override
    {
        // The host, on which the sheets are built, goes first, while the seams and services they
        // use are still in place.
        host.reset();
        QApplication::processEvents();
        FollowupSheet::setClockForTesting({});
        DatePickDialog::setSeamForTesting({});
        TimePickDialog::setSeamForTesting({});
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Can be called again within a test to change the role, so it drops the former session first.
    // The data set issues a token for each role, and that token decides which calls it will
    // accept.
    void signIn(const std::string& role)
    {
        AuthService::instance().resetForTesting();
        const Json user = {{"id", 42}, {"name", "Asha Rao"}, {"role", role}};
        backend.on("POST", cardsApi("auth/login"),
                   FakeResponse::json({{"status", true}, {"token", org->tokenFor(role)}, {"user", user}}));
        const Json reply = testsupport::run(AuthService::instance().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
        // Forgets the login, so a test starts with no recorded requests.
        backend.clearRequests();
    }

    FollowupSheet* sheet(FollowupSheet::Inputs inputs = {})
    {
        // An id of 0 means that the test named no customer, and the fixture's own is filled in.
        if (!inputs.userId)
            inputs.userId = userId;
        auto* s = new FollowupSheet(host.get(), inputs);
        s->show();
        // Notes the finish code: 1 after a successful save, or whatever a test passes to finish().
        // The host is the connection's context, so the connection ends with it.
        QObject::connect(s, &FollowupSheet::finished, host.get(), [this](int r) { result = r; });
        return s;
    }

    std::vector<Json> sentBodies() const
    {
        std::vector<Json> out;
        for (const auto& r : backend.requestsTo(cardsApi("admin/followup_add")))
            out.push_back(r.json());
        return out;
    }

    testsupport::IsolatedHome home;
    FakeBackend backend;
    std::unique_ptr<OrgDataSet> org;
    std::unique_ptr<QWidget> host;
    long long userId = 0;
    // Empty as long as no sheet has finished, which is how tests tell that one is still open.
    std::optional<int> result;
};

TEST(FollowupOutcomes, TableOrderLabelsAndUnknownCodes)
{
    QStringList codes;
    for (const auto& o : FollowupSheet::outcomes())
        codes << QLatin1String(o.code);
    // Joining the codes checks their order and the full set in one comparison.
    EXPECT_EQ(codes.join(','), QStringLiteral("interested,callback,no_answer,busy,not_interested,converted,other"));
    EXPECT_EQ(FollowupSheet::deskLabel(QStringLiteral("no_answer")), QStringLiteral("No answer"));
    EXPECT_EQ(FollowupSheet::deskLabel(QStringLiteral("other")), QStringLiteral("Noted"));
    // A code that is not in the table gets the same label as "other". Codes are matched with
    // regard to case, so the upper-case one below finds nothing.
    EXPECT_EQ(FollowupSheet::deskLabel(QStringLiteral("ghosted")), QStringLiteral("Noted"));
    EXPECT_EQ(FollowupSheet::outcomeOf(QStringLiteral("NO_ANSWER")), nullptr);
    // Day before month, both without a leading zero, while the hour and minute have two digits.
    EXPECT_EQ(FollowupSheet::formatNextAt(QDateTime(QDate(2024, 3, 5), QTime(9, 5))), QStringLiteral("5/3/2024  09:05"));
}

TEST_F(FollowupSheetTest, BodiesSentAndStoredByTheDataSet)
{
    struct Case {
        const char* what;
        QString note;
        QString outcome;
        std::optional<QDateTime> next;
        Json body; // null: nothing is sent
    };
    // Sent in UTC: 09:05 less the zone's 5 hours 30 minutes is 03:35, as the first body below
    // expects. Fields left empty are absent from the body instead of being sent as null. The last
    // case shows that a date by itself is not enough to save.
    const QDateTime nineOhFive(QDate(2024, 3, 5), QTime(9, 5));
    const std::vector<Case> cases = {
        {"everything", QStringLiteral("  Call after lunch "), QStringLiteral("callback"), nineOhFive,
         {{"user_id", userId}, {"note", "Call after lunch"}, {"outcome", "callback"}, {"next_followup_at", "2024-03-05T03:35:00.000Z"}}},
        {"outcome alone", QString(), QStringLiteral("busy"), std::nullopt, {{"user_id", userId}, {"outcome", "busy"}}},
        {"note alone", QStringLiteral("Wants a demo"), QString(), std::nullopt, {{"user_id", userId}, {"note", "Wants a demo"}}},
        {"blank note, no outcome", QStringLiteral("   \n "), QString(), nineOhFive, Json()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend.clearRequests();
        result.reset();
        FollowupSheet* s = sheet();
        s->noteField()->setPlainText(c.note);
        if (!c.outcome.isEmpty())
            s->chooseOutcome(c.outcome);
        if (c.next) {
            // The seams answer in place of the two picker dialogs. They refer to the current case,
            // so they are only good for this pass of the loop.
            DatePickDialog::setSeamForTesting([&](QDate, QDate, QDate) { return c.next->date(); });
            TimePickDialog::setSeamForTesting([&](QTime) { return c.next->time(); });
            testsupport::run(s->pickNextAt());
        }
        testsupport::run(s->save());
        // Gives the finish signal, or a request that should not have been sent, time to arrive.
        testsupport::spin(20);
        const auto bodies = sentBodies();
        if (c.body.is_null()) {
            EXPECT_TRUE(bodies.empty());
            EXPECT_EQ(s->errorText(), QStringLiteral("Add a note or pick an outcome"));
            EXPECT_FALSE(result.has_value());
            // A save that was turned down leaves the sheet open, so the test closes it before the
            // next case.
            s->finish(-1);
            continue;
        }
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0], c.body);
        EXPECT_EQ(result, 1);
    }
    // What the list reads back on its next load.
    const Json stored = org->users().front();
    // The third case was the last to send anything, so its note is the stored one. The date sent
    // by the first case is gone, because the later saves carried none.
    EXPECT_EQ(stored.value("last_followup_note", ""), "Wants a demo");
    EXPECT_FALSE(stored.contains("next_followup_at"));
}

TEST_F(FollowupSheetTest, StartStatePickersAndClearing)
{
    // The name is empty, so the title falls back on "User". The outcome is not a known code, so no
    // chip starts chosen.
    FollowupSheet* s = sheet({userId, QString(), QStringLiteral("Said maybe"), QStringLiteral("ghosted"),
                              QStringLiteral("2024-03-01T04:00:00.000Z")});
    EXPECT_EQ(s->title(), QStringLiteral("Follow-up · User"));
    EXPECT_TRUE(s->chosenOutcome().isEmpty());
    EXPECT_EQ(s->noteField()->toPlainText(), QStringLiteral("Said maybe"));
    ASSERT_TRUE(s->nextAt().has_value());
    // 04:00 UTC plus 5 hours 30 minutes is 09:30 local time.
    EXPECT_EQ(s->nextAt()->toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2024-03-01 09:30"));
    EXPECT_TRUE(s->nextAtButton()->text().endsWith(QStringLiteral("1/3/2024  09:30")));

    // A past follow-up: the calendar opens on today within two years, the time keeps 09:30.
    QDate seenInitial, seenFirst, seenLast;
    QTime seenTime;
    DatePickDialog::setSeamForTesting([&](QDate initial, QDate first, QDate last) {
        seenInitial = initial, seenFirst = first, seenLast = last;
        return std::optional<QDate>(QDate(2024, 3, 7));
    });
    TimePickDialog::setSeamForTesting([&](QTime initial) {
        seenTime = initial;
        return std::optional<QTime>();
    });
    testsupport::run(s->pickNextAt());
    // The 1st of March lies before the first day allowed, so the calendar opens on that first day,
    // which is today.
    EXPECT_EQ(seenInitial, QDate(2024, 3, 5));
    EXPECT_EQ(seenFirst, QDate(2024, 3, 5));
    EXPECT_EQ(seenLast, QDate(2024, 3, 5).addDays(730));
    EXPECT_EQ(seenTime, QTime(9, 30));
    EXPECT_EQ(s->nextAt()->date(), QDate(2024, 3, 1)) << "a cancelled time keeps the former choice";

    // The choice is made of the picked day and the picked hour and minute; clear removes it.
    TimePickDialog::setSeamForTesting([](QTime) { return std::optional<QTime>(QTime(18, 45, 33)); });
    testsupport::run(s->pickNextAt());
    // The picked time was 18:45:33; the seconds are dropped.
    EXPECT_EQ(*s->nextAt(), QDateTime(QDate(2024, 3, 7), QTime(18, 45)));
    EXPECT_TRUE(s->clearButton()->isVisibleTo(s));
    s->clearNextAt();
    EXPECT_FALSE(s->nextAt().has_value());
    EXPECT_FALSE(s->clearButton()->isVisibleTo(s));

    // None chosen: tomorrow at this hour is proposed.
    DatePickDialog::setSeamForTesting([&](QDate initial, QDate, QDate) {
        seenInitial = initial;
        return std::optional<QDate>();
    });
    testsupport::run(s->pickNextAt());
    // The clock stands at the 5th, so the day after is proposed, and the empty answer leaves the
    // sheet without a date.
    EXPECT_EQ(seenInitial, QDate(2024, 3, 6));

    // A chip toggles; a known last outcome starts chosen; a bad next text chooses nothing.
    s->chooseOutcome(QStringLiteral("converted"));
    EXPECT_EQ(s->chosenOutcome(), QStringLiteral("converted"));
    s->chooseOutcome(QStringLiteral("converted"));
    EXPECT_TRUE(s->chosenOutcome().isEmpty());
    s->chip(QStringLiteral("interested"))->click();
    EXPECT_EQ(s->chosenOutcome(), QStringLiteral("interested"));
    s->finish(-1);
    FollowupSheet* t = sheet({userId, QStringLiteral("Ravi"), QString(), QStringLiteral("busy"), QStringLiteral("soon")});
    EXPECT_EQ(t->chosenOutcome(), QStringLiteral("busy"));
    EXPECT_FALSE(t->nextAt().has_value());
    EXPECT_EQ(t->title(), QStringLiteral("Follow-up · Ravi"));
    t->finish(-1);
}

// The mean colour of the inked pixels of a chip's icon.
QColor followupIconInk(const QIcon& icon)
{
    // Only nearly opaque pixels are counted, since the smoothed edges of a stroke would blur the
    // mean. An icon without any yields an invalid colour, which also avoids dividing by zero.
    const QImage image = icon.pixmap(QSize(18, 18)).toImage();
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > 200)
                r += c.red(), g += c.green(), b += c.blue(), ++n;
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Each chip shows its outcome's picture from the icon font beside its label; the chosen
// chip's picture takes the outcome's colour, the others stay neutral.
TEST_F(FollowupSheetTest, EachChipShowsItsOutcomesIconInTheChipsInk)
{
    // No outcome is passed in, so the click below is the only thing that chooses a chip.
    FollowupSheet* s = sheet({userId, QStringLiteral("Ravi"), QString(), QString(), QString()});
    testsupport::clickThroughWindow(s->chip(QStringLiteral("not_interested")));
    ASSERT_EQ(s->chosenOutcome(), QStringLiteral("not_interested"));
    for (const FollowupSheet::Outcome& o : FollowupSheet::outcomes()) {
        QPushButton* chip = s->chip(QLatin1String(o.code));
        SCOPED_TRACE(o.code);
        EXPECT_EQ(chip->text(), QString::fromUtf8(o.label)) << "the label alone: the picture is the chip's icon";
        EXPECT_GT(testsupport::inkedPixels(chip->icon(), 18), 12) << "an icon of the icon font, not a bare sign";
        const QColor ink = followupIconInk(chip->icon());
        const QColor want = QLatin1String(o.code) == s->chosenOutcome() ? o.colour : QColor(0x42, 0x42, 0x42);
        // The differences of the three channels are added up and may reach 24, about 8 for each,
        // which leaves room for smoothing.
        EXPECT_LE(std::abs(ink.red() - want.red()) + std::abs(ink.green() - want.green()) + std::abs(ink.blue() - want.blue()), 24)
            << ink.name().toStdString() << " where " << want.name().toStdString();
    }
    s->finish(-1);
}

TEST_F(FollowupSheetTest, RefusalsAndFailuresKeepTheSheetOpen)
{
    struct Case {
        const char* what;
        OrgDataSet::Fault fault;
        QString expected;
    };
    OrgDataSet::Fault refused;
    refused.reply = {{"status", false}, {"message", "Customer is locked"}};
    OrgDataSet::Fault bare;
    // The text "true" is not the boolean, so the sheet must treat this as a refusal. There is no
    // message either, so its own "Failed to save" is expected.
    bare.reply = {{"status", "true"}};
    OrgDataSet::Fault dropped;
    dropped.kind = OrgDataSet::Fault::Kind::drop;
    const std::vector<Case> cases = {
        {"refused with a message", refused, QStringLiteral("Customer is locked")},
        {"status not the boolean true", bare, QStringLiteral("Failed to save")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        org->setFault("admin/followup_add", c.fault);
        result.reset();
        FollowupSheet* s = sheet();
        s->chooseOutcome(QStringLiteral("busy"));
        testsupport::run(s->save());
        EXPECT_EQ(s->errorText(), c.expected);
        EXPECT_FALSE(s->saving());
        EXPECT_TRUE(s->saveButton()->isEnabled());
        // No finish code yet: the sheet is still open and its save button can be pressed again.
        // Closing it afterwards reports -1.
        EXPECT_FALSE(result.has_value());
        s->finish(-1);
        EXPECT_EQ(result, -1);
    }
    org->setFault("admin/followup_add", dropped);
    FollowupSheet* s = sheet();
    s->noteField()->setPlainText(QStringLiteral("x"));
    testsupport::run(s->save());
    // The wording for a lost connection is left open here. It only has to be there and differ from
    // the text for a refusal.
    EXPECT_FALSE(s->errorText().isEmpty());
    EXPECT_NE(s->errorText(), QStringLiteral("Failed to save"));
    s->finish(-1);
    // A role outside the gate is refused with the data set's message.
    org->clearFaults();
    signIn("designer");
    FollowupSheet* d = sheet();
    d->chooseOutcome(QStringLiteral("busy"));
    testsupport::run(d->save());
    EXPECT_EQ(d->errorText(), QStringLiteral("Your role may not use admin/followup_add"));
    d->finish(-1);
}

TEST_F(FollowupSheetTest, SavingDisablesEveryControlAndSendsOnce)
{
    // The save is answered once the second press was tried.
    auto held = std::make_shared<testsupport::ReplyHold>();
    OrgDataSet::Fault slow;
    slow.kind = OrgDataSet::Fault::Kind::delay;
    slow.beforeAnswer = [held] { held->waitForRelease(); };
    org->setFault("admin/followup_add", slow);
    FollowupSheet* s = sheet();
    s->chooseOutcome(QStringLiteral("busy"));
    // Queued so that the click runs from the event loop while the test is already waiting for the
    // saving state.
    QMetaObject::invokeMethod(s->saveButton(), "click", Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->saving(); }));
    EXPECT_FALSE(s->saveButton()->isEnabled());
    EXPECT_EQ(s->saveButton()->text(), QStringLiteral("Saving..."));
    EXPECT_FALSE(s->chip(QStringLiteral("busy"))->isEnabled());
    EXPECT_FALSE(s->noteField()->isEnabled());
    EXPECT_FALSE(s->nextAtButton()->isEnabled());
    // The chips are disabled, but this calls the method directly, so the sheet itself has to
    // ignore a choice made during a save.
    s->chooseOutcome(QStringLiteral("other"));
    EXPECT_EQ(s->chosenOutcome(), QStringLiteral("busy"));
    // Qt ignores a click on a disabled button. The reply is released only after this second press,
    // so the single body counted below shows that it sent nothing.
    s->saveButton()->click();
    held->release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(sentBodies().size(), 1u);
}

// The sheet with its outcome chips and its error box in the dark appearance: every text
// reads on the dark sheet and no light box of its own is left.
TEST_F(FollowupSheetTest, ShotsOnXvfbSheetInTheDarkAppearance)
{
    // Theme, palette, font and style sheet belong to the whole process. They are noted here and
    // put back at the end, so later tests see the look they expect.
    const ThemeData before = AppTheme::current();
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    const QString style = qApp->styleSheet();
    AppTheme::apply(AppTheme::buildDark());
    {
        FollowupSheet* s = sheet({userId, QStringLiteral("Meera Iyer"), QStringLiteral("Asked for the price list"),
                                  QStringLiteral("callback"), QStringLiteral("2024-03-06T05:30:00.000Z")});
        testsupport::spin(100);
        // The sheet opened with "callback" chosen, so choosing it again takes it off. With the
        // note cleared too there is nothing to save, and the error box appears.
        s->chooseOutcome(QStringLiteral("callback"));
        s->noteField()->clear();
        testsupport::run(s->save()); // no note: the error box shows
        testsupport::spin(50);
        ASSERT_TRUE(s->isVisible());
        const testsupport::ReadingReport contrast = testsupport::readingFaults(host.get());
        EXPECT_TRUE(contrast.faults.isEmpty()) << contrast.faults.join(QStringLiteral("\n  ")).toStdString();
        EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("admin_followup_sheet_error_dark")));
    }
    AppTheme::setCurrent(before);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    qApp->setStyleSheet(style);
}

TEST_F(FollowupSheetTest, ShotsOnXvfbSheetWithADate)
{
    FollowupSheet* s = sheet({userId, QStringLiteral("Meera Iyer"), QStringLiteral("Asked for the price list"),
                              QStringLiteral("callback"), QStringLiteral("2024-03-06T05:30:00.000Z")});
    s->noteField()->setPlainText(QStringLiteral("Asked for the price list"));
    // Waits for the pictures on the sheet, so that the shot does not catch it half drawn.
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("admin_followup_sheet")));
    // Toggles the outcome off, as it was chosen from the start; together with the empty note this
    // brings up the error.
    s->chooseOutcome(QStringLiteral("callback"));
    s->noteField()->clear();
    testsupport::run(s->save());
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("admin_followup_sheet_error")));
    // The pickers themselves.
    DatePickDialog date(host.get(), QDate(2024, 3, 6), QDate(2024, 3, 5), QDate(2026, 3, 5));
    date.show();
    testsupport::waitForPictures(&date);
    EXPECT_TRUE(testsupport::saveShot(&date, QStringLiteral("admin_followup_date_picker")));
    TimePickDialog time(host.get(), QTime(11, 0));
    time.show();
    testsupport::waitForPictures(&time);
    EXPECT_TRUE(testsupport::saveShot(&time, QStringLiteral("admin_followup_time_picker")));
    s->finish(-1);
}
} // namespace

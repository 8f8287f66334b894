// The studio's live variables fed by phones: the characters server wired as the studio
// wires it, driven over HTTP on 127.0.0.1. Values padded and deleted within their range,
// pictures from outside the characters folder refused, election states turned into
// "el_" variables, and an unchanged board pushing nothing.

#include "app/models/live/election_field.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/sources/src_line_field.h"
#include "app/screens/live_studio/sources/src_text_lines.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/services/characters_server.h"
#include "app/services/font_service.h"
#include "app/services/live/live_project_service.h"
#include "app/services/settings_service.h"
#include "engine_qt/embedding.h"

#include "phone_test_client.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using phonetest::request;
using phonetest::send;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// Builds a text that shows its own line "old" until a variable feeds it. Without an index the text
// takes every value of the variable; with one it takes just the value at that index.
LiveText feedText(const char* id, const char* variable, std::optional<int> index = std::nullopt)
{
    LiveText t(QString::fromLatin1(id), {QStringLiteral("old")}, QStringLiteral("none"));
    t.variable = QString::fromLatin1(variable);
    t.varIndex = index;
    return t;
}

// Members are destroyed in reverse order, so the server goes before the screen and the engine
// fakes go before the embedding they were built on. `feed` and `renderer` are plain pointers
// obtained from the screen; use them only between SetUp and the reset in TearDown.
class LiveVariableFeedTest : public testing::Test {
protected:
    void SetUp() override
    {
        chars = home.path("chars");
        ASSERT_TRUE(QDir().mkpath(chars));
        // The folder has to be set before the screen and server exist, because both uploads and
        // the feed's path check are measured against it.
        run(SettingsService::setCharactersPath(chars));
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(7))});

        SceneBook book;
        LiveScene a(QStringLiteral("a"), QStringLiteral("Studio"));
        // "Guestline" is spelled with a capital here while the book declares "guestline", so the
        // tests also cover binding that ignores case.
        LiveText picture = feedText("pic", "photo");
        picture.imageBox = true;
        a.texts = {feedText("t1", "Guestline"), picture, feedText("seats", "el_up_seats")};
        LiveScene b(QStringLiteral("b"), QStringLiteral("Street"));
        // This text sits on the second scene while the first is the current one, which shows that
        // a phone's value reaches texts that are not on the current scene.
        b.texts = {feedText("third", "guestline", 2)};
        book.landscape = LiveScenes({a, b}, 0);
        book.variables.items.emplace_back(QStringLiteral("guestline"), LiveVarType::singleLine, false,
                                          QStringList{"A", "B"});
        book.variables.items.emplace_back(QStringLiteral("photo"), LiveVarType::image);
        // The stored board has no states and nothing open. The election test still finds a demo
        // state open, so that one is added by the studio and not by this fixture.
        book.election = Json{{"states", Json::array()}, {"openId", ""}};
        project = run(LiveProjectService::create(QStringLiteral("Feeds"), book.encode()));

        StudioHooks hooks;
        hooks.bakeShapes = [this] { ++saves; };
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
        feed = LiveVariableFeed::attach(screen.get());
        renderer = LiveTextRenderer::of(screen.get());
        // The font hooks are replaced so that rendering never waits for a font to be fetched: the
        // coroutine finishes at once and every family resolves to one local file.
        renderer->ensureFont = [](QString) -> QCoro::Task<void> { co_return; };
        renderer->fontSource = [](const QString&) {
            return LiveFontSource{QStringLiteral("file:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), true};
        };
        // The project loads asynchronously. The tests read the book and look up texts by id, so
        // nothing may go on until the screen has opened.
        ASSERT_TRUE(waitUntil([&] { return screen->opened(); }));

        // Asks for four free ports in a row, matching the range from base to base + 3 given to the
        // server below. A result of 0 or less means none was found.
        const int base = phonetest::freePortRange(4);
        ASSERT_GT(base, 0);
        server.bindHost = QStringLiteral("127.0.0.1");
        server.firstPort = base;
        server.lastPort = base + 3;
        run(server.setPin(QStringLiteral("123456")));
        // The feed is wired before the server starts, so even the first request finds the studio's
        // handlers in place.
        run(feed->wireCharactersServer(server));
        run(server.start());
        ASSERT_EQ(server.state(), ServerState::running);
    }
    void TearDown() override
    {
        // The server stops first because its handlers lead into the feed, which belongs to the
        // screen's side. Resetting the screen earlier would leave a late request with nothing
        // valid to act on.
        run(server.stop());
        screen.reset();
    }

    // Sends a JSON body with the PIN set in SetUp and returns just the HTTP status. The tests
    // check variables and items straight after it without waiting, so they rely on the change
    // being applied before the reply arrives.
    int post(const std::string& target, const nlohmann::json& body)
    {
        return send("127.0.0.1", server.port(),
                    request("POST", target, server.port(), {{"x-pin", "123456"}, {"Content-Type", "application/json"}},
                            body.dump()))
            .status;
    }
    // Looked up afresh for each check instead of being kept, since an election post can add
    // variables to the list this points into.
    LiveVariable* variable(const QString& name) { return screen->state().book.variables.byName(name); }
    // The id must belong to a text of the project: the reference is dereferenced without a check.
    LiveText* text(const char* id) { return renderer->find(*renderer->refOf(QString::fromLatin1(id))); }

    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
    LiveVariableFeed* feed = nullptr;
    LiveTextRenderer* renderer = nullptr;
    CharactersServer server;
    QString chars;
    int saves = 0;
};

} // namespace

TEST_F(LiveVariableFeedTest, PhonesSetAndDeleteValuesWithinTheirRange)
{
    const QStringList two{"A", "B"};
    struct Row {
        const char* what;
        const char* target;
        nlohmann::json body;
        int status;
        QStringList after;
    };
    // The rows run in order on one variable, so each row starts from the values the previous one
    // left. Index 5 on two values fills 2 to 4 with blanks, giving six. Index 201 and an unknown
    // name are answered 200 yet change nothing, while -1 gets 400. Deleting at 6, the count, does
    // nothing; deleting at 1 removes "B" and moves "F" from 5 to 4.
    const Row rows[] = {
        {"index past the end pads", "/api/set", {{"name", "GUESTLINE"}, {"index", 5}, {"value", "F"}}, 200,
         {"A", "B", "", "", "", "F"}},
        {"index 201 is out of range", "/api/set", {{"name", "guestline"}, {"index", 201}, {"value", "X"}}, 200,
         {"A", "B", "", "", "", "F"}},
        {"index -1 is refused", "/api/set", {{"name", "guestline"}, {"index", -1}, {"value", "X"}}, 400,
         {"A", "B", "", "", "", "F"}},
        {"unknown name is ignored", "/api/set", {{"name", "nothing"}, {"index", 0}, {"value", "X"}}, 200,
         {"A", "B", "", "", "", "F"}},
        {"delete at the count", "/api/delete", {{"name", "guestline"}, {"index", 6}}, 200, {"A", "B", "", "", "", "F"}},
        {"delete moves later values down", "/api/delete", {{"name", "guestline"}, {"index", 1}}, 200,
         {"A", "", "", "", "F"}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(post(r.target, r.body), r.status) << r.what;
        EXPECT_EQ(variable("guestline")->values, r.after) << r.what;
        EXPECT_EQ(text("t1")->items, r.after) << r.what << ": the bound text shows every value";
    }
    // Index 2 now holds a blank from the padding, so the text has one empty line, which is not the
    // same as having no lines.
    EXPECT_EQ(text("third")->items, QStringList{""}) << "the one value at index 2";
    // The items keep their blanks but the lines sent to the engine drop them, leaving "A" and "F".
    // The engine side is updated later than the items, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return text("t1")->engineLines == QStringList({"A", "F"}); }));
    // Counts "t1" on the first scene and "third" on the second; the name is matched without regard
    // to case.
    EXPECT_EQ(feed->boundBoxCount("GUESTLINE"), 2);
}

TEST_F(LiveVariableFeedTest, AnOpenLineEditorShowsTheValuesAPhoneSets)
{
    SrcTextLines* lines = SrcTextLines::of(screen.get());
    ASSERT_NE(lines, nullptr);
    lines->selectSrcText(QStringLiteral("t1"));
    ASSERT_EQ(lines->fields().size(), 1);
    // Opening the project does not push the variable's values into its texts: "t1" still has its
    // stored line although the variable already holds "A" and "B".
    ASSERT_EQ(lines->fields()[0]->text(), "old");

    // The phone's value reaches the open editor: its fields show the text's new lines,
    // none of them marked as changed, so committing a field cannot put an old line back.
    ASSERT_EQ(post("/api/set", {{"name", "guestline"}, {"index", 0}, {"value", "Z"}}), 200);
    EXPECT_EQ(lines->textId(), "t1");
    QStringList shown;
    for (const SrcLineField* field : lines->fields()) {
        shown << field->text();
        EXPECT_FALSE(field->changed()) << field->text().toStdString();
    }
    // One value was posted but the text takes the whole variable, so the single field for "old"
    // becomes two.
    EXPECT_EQ(shown, QStringList({"Z", "B"}));

    // An editor open on another text is left as it is.
    lines->selectSrcText(QStringLiteral("pic"));
    // Keeps the field pointers themselves. Comparing them afterwards also catches an editor that
    // was rebuilt with identical contents.
    const QList<SrcLineField*> other = lines->fields();
    ASSERT_EQ(post("/api/set", {{"name", "guestline"}, {"index", 1}, {"value", "Y"}}), 200);
    EXPECT_EQ(lines->textId(), "pic");
    EXPECT_EQ(lines->fields(), other);
}

TEST_F(LiveVariableFeedTest, APictureFromOutsideTheCharactersFolderIsRefused)
{
    const QString outside = home.path("outside.png");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(outside));
    // The link lies inside the folder but leads out of it, so a check that compares only the start
    // of the path would let it through.
    ASSERT_TRUE(QFile::link(outside, chars + "/link.png"));

    // The server takes media values only as uploads; the studio checks every path a phone
    // names itself as well.
    EXPECT_EQ(post("/api/set", {{"name", "photo"}, {"index", 0}, {"value", outside.toStdString()}}), 400);
    // Four ways to miss the folder: a plain outside path, a link, a path that climbs out with
    // "..", and a relative path. After each the variable must have no values at all, not even a
    // padded blank.
    for (const QString& refused : {outside, chars + "/link.png", chars + "/../outside.png", QStringLiteral("day/in.png")}) {
        feed->setVariableValueRemotely("photo", 0, refused);
        EXPECT_TRUE(variable("photo")->values.isEmpty()) << refused.toStdString();
    }

    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const phonetest::Reply upload =
        send("127.0.0.1", server.port(),
             request("POST", "/api/upload", server.port(),
                     {{"x-pin", "123456"}, {"x-name", "in.png"}, {"x-var", "photo"}, {"x-index", "0"}},
                     bytes.toStdString()));
    ASSERT_EQ(upload.status, 200) << upload.body;
    ASSERT_EQ(variable("photo")->values.size(), 1);
    EXPECT_TRUE(variable("photo")->values[0].startsWith(chars + "/")) << variable("photo")->values[0].toStdString();
    // The box is filled some time after the variable is set, and from a copy under live_fill_img
    // instead of the uploaded file. The copy keeps the 40 by 20 size.
    ASSERT_TRUE(waitUntil([&] { return text("pic")->fillImage.has_value(); }));
    const QString copy = *text("pic")->fillImage;
    EXPECT_TRUE(copy.contains("/live_fill_img/fill_")) << copy.toStdString();
    EXPECT_EQ(QImage(copy).size(), QSize(40, 20));
    EXPECT_TRUE(text("pic")->fillImageContain);

    // A blank value takes the picture away again.
    feed->setVariableValueRemotely("photo", 0, QString());
    ASSERT_TRUE(waitUntil([&] { return !text("pic")->fillImage.has_value(); }));
}

TEST_F(LiveVariableFeedTest, AnElectionStateFeedsItsVariablesAndTheOpenOnes)
{
    // The id "es_UP" yields the prefix "el_up_". The spaces around the name, the missing short
    // name, logo and counts, and the posting order, which is not the seat order, each matter to
    // the values checked below.
    const nlohmann::json state = {
        {"id", "es_UP"},
        {"name", " Uttar "},
        {"seats", 80},
        {"parties",
         {{{"id", "p1"}, {"name", "Alpha"}, {"won", 10}, {"lead", 2}},
          {{"id", "p2"}, {"name", "Beta"}, {"short", "B"}, {"won", 20}, {"change", 3}},
          {{"id", "p3"}, {"name", "Gamma"}}}}};
    ASSERT_EQ(post("/api/election", {{"state", state}}), 200);
    // Every board holds the demo state, open from the start: the phone's state joins it.
    EXPECT_EQ(feed->board().openId, "es_demo");
    // Each state has variables under its own prefix, and the open state has a second set under
    // plain "el_". The "el_up_" test must come first because those names also start with "el_".
    int forState = 0;
    int forOpen = 0;
    for (const LiveVariable& v : screen->state().book.variables.items) {
        if (v.name.startsWith("el_up_"))
            ++forState;
        else if (v.name.startsWith("el_") && !v.name.startsWith("el_demo_"))
            ++forOpen;
        if (v.name.startsWith("el_")) {
            EXPECT_TRUE(v.system) << v.name.toStdString();
        }
    }
    // The number of variables does not follow the number of parties: with three parties posted,
    // "el_up_p4_name" still exists and simply has no values.
    EXPECT_EQ(forState, 8 + 6 * 7);
    EXPECT_EQ(forOpen, 8 + 6 * 7);
    // Party slots follow seats, not posting order: Beta with 20 is p1, Alpha with 10 + 2 = 12 is
    // p2, Gamma with none is p3. The majority is 80 / 2 + 1 = 41 and 80 - 20 - 12 = 48 seats are
    // awaited. A gain gets a plus sign, a missing change reads "0". "el_state_name" comes from the
    // open demo state, not from the posted one.
    const std::pair<const char*, QStringList> values[] = {
        {"el_up_state_name", {"Uttar"}}, {"el_state_name", {"State Name"}}, {"el_up_majority", {"41"}},
        {"el_up_p1_short", {"B"}},       {"el_up_p1_change", {"+3"}},   {"el_up_p2_total", {"12"}},
        {"el_up_p2_logo", {}},           {"el_up_p3_change", {"0"}},       {"el_up_p4_name", {}},
        {"el_up_awaited", {"48"}},
    };
    for (const auto& [name, expected] : values)
        EXPECT_EQ(variable(name)->values, expected) << name;
    EXPECT_EQ(variable("el_up_p2_logo")->type, LiveVarType::image);
    // The text was bound to "el_up_seats" before any such variable existed; the post that creates
    // the variable also fills the text.
    EXPECT_EQ(text("seats")->items, QStringList{"80"});

    // The same state again changes no variable: no bound text is touched.
    const int generation = renderer->panelGeneration("seats");
    ASSERT_EQ(post("/api/election", {{"state", state}}), 200);
    EXPECT_EQ(renderer->panelGeneration("seats"), generation);
    nlohmann::json more = state;
    more["seats"] = 81;
    ASSERT_EQ(post("/api/election", {{"state", more}}), 200);
    EXPECT_EQ(text("seats")->items, QStringList{"81"});
    // Exactly one step: the text is touched once per post that changes its own variable, however
    // many other variables the post updates.
    EXPECT_EQ(renderer->panelGeneration("seats"), generation + 1);

    // A logo a phone names outside the characters folder is emptied.
    ElectionState logos = ElectionState::fromJson(Json::parse(more.dump()));
    logos.parties[0].logo = QStringLiteral("/etc/passwd");
    // Called directly, without the server, so the feed's own check of the path is what gets
    // tested. The state itself is kept and only the logo is dropped.
    feed->applyRemoteElectionState(logos);
    EXPECT_FALSE(feed->board().byId("es_UP")->parties[0].logo.has_value());
}

TEST_F(LiveVariableFeedTest, ATableBoundToAStateFollowsWhatAPhonePostsForIt)
{
    LiveStudioState& s = screen->state();
    s.desk.studioMode = true;
    s.onAir = false;
    // Editing is aimed at the second scene, the same one `cellText` reads its cells from.
    s.editIdx = 1;
    PcLayout& pc = screen->pcLayout();
    pc.undoScope();
    pc.tables().addTable();
    // Adding a table finishes later; the new undo entry is the sign that it is in the draft, and
    // `tables.back()` must not be read before that.
    ASSERT_TRUE(waitUntil([&] { return !pc.edit().undoStack.empty(); }));
    LiveTable& table = pc.draft()->tables.back();
    table.dataSrc = QStringLiteral("election");
    table.elState = QStringLiteral("es_UP");
    table.colField = {QStringLiteral("name"), QStringLiteral("won")};
    table.headField = QStringLiteral("state_name");
    // The table is bound and applied while the board has no "es_UP" yet, so the cells checked
    // below can only have been filled by the phone's post.
    run(pc.tables().applyTableData(table.id));

    nlohmann::json state = {{"id", "es_UP"},
                            {"name", "Uttar"},
                            {"seats", 80},
                            {"parties", {{{"id", "p1"}, {"name", "Alpha"}, {"won", 10}}, {{"id", "p2"}, {"name", "Beta"}, {"won", 20}}}}};
    ASSERT_EQ(post("/api/election", {{"state", state}}), 200);
    // Row -1 is the header row. The word "missing" tells a cell that was never created from one
    // that exists but is empty.
    const auto cellText = [&](int r, int c) {
        for (const LiveText& t : screen->state().scenes().scenes[1].texts) {
            if (t.tableId && t.cellR == r && t.cellC == c)
                return t.items;
        }
        return QStringList{QStringLiteral("missing")};
    };
    EXPECT_EQ(cellText(-1, 0), QStringList{"Uttar"});
    EXPECT_EQ(cellText(0, 0), QStringList{"Beta"}) << "the board's seat order";
    EXPECT_EQ(cellText(0, 1), QStringList{"20"});
    EXPECT_EQ(cellText(1, 0), QStringList{"Alpha"});

    // Index 0 is Alpha in posting order, though it was the second row of the table. With 30 seats
    // against 20 it moves to the top, so the rows are ranked again on each post.
    state["parties"][0]["won"] = 30;
    ASSERT_EQ(post("/api/election", {{"state", state}}), 200);
    EXPECT_EQ(cellText(0, 0), QStringList{"Alpha"});
    EXPECT_EQ(cellText(0, 1), QStringList{"30"});
}

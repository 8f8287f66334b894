// Opening and saving templates against the stateful catalogue on 127.0.0.1: the call,
// fields and parts of every mode, the four messages, refusals, a broken connection,
// records with unreadable boxes, and a full round trip through the catalogue.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/template_document.h"
#include "app/services/network_error_handler.h"
#include "app/services/template_converter.h"
#include "app/widgets/notice.h"
#include "template_editor_test_support.h"

using namespace tpltest;
using testsupport::RecordedRequest;

namespace {

// "name=value|name@filename|..." of a multipart request in the order sent.
std::string partsText(const RecordedRequest& r)
{
    std::string out;
    for (const auto& p : r.parts) {
        if (!out.empty())
            out += '|';
        out += p.filename.empty() ? p.name + "=" + (p.name == "template_json" ? std::string("{..}") : p.content)
                                  : p.name + "@" + p.filename;
    }
    return out;
}

QString snackText(QWidget* w)
{
    // An empty text stands for "no notice on this widget", so a check against an expected sentence
    // fails with a readable difference instead of reading through a null pointer.
    Notice* n = Notice::current(w);
    return n ? n->text() : QString();
}

// A record in the catalogue's stored form: the body is text inside template_json, and
// subcategory_id is the text "31" while category_id is a number. The default id 77 is the
// template_id that the edit rows below expect.
Json storedRecord(const Json& body, long long id = 77)
{
    return Json{{"id", id},
                {"name", "Weather Band"},
                {"keywords", "rain, sun"},
                {"image_path", "files/none.png"},
                {"gfx_path", "files/band.mp4"},
                {"subcategory_id", "31"},
                {"category_id", 4},
                {"template_json", body.dump()}};
}

// Saves and waits until the call returned and the screen reacted.
void save(TemplateEditorScreen* e)
{
    // With boxes left out the call returns while the confirmation is still open; that lets the
    // opening test click its buttons after save().
    run(e->saveTemplate());
    QCoreApplication::processEvents();
}

} // namespace

// Runs one table row per mode: open the editor, change name, keywords and state, save, then
// compare the single request with the row. The row also fixes the notice, and a successful save
// must emit saved() and end with the screen being destroyed.
TEST(TemplateSaving, EachModeSendsItsCallFieldsAndParts)
{
    struct Row {
        const char* mode;
        // Takes the harness because the edit rows must first add their record to its catalogue and
        // open what the catalogue holds.
        std::function<TemplateEditorArgs(EditorHarness&)> args;
        // Null when the row needs no change beyond the name and keywords set for all rows.
        std::function<void(TemplateEditorState&)> edit;
        const char* path;
        const char* parts;
        // Without a message from the server the notice is the screen's own text. A template_create
        // save keeps its own draft sentence even when the server says "Stored", while the update
        // rows show "Template updated" and "Done" as sent.
        std::optional<std::string> serverMessage;
        const char* snack;
    };
    // An empty list of boxes: nothing can be left out on opening, so the edit rows save at once
    // without the confirmation.
    const Json body = {{"canvas", {{"width", 1280}, {"height", 720}}}, {"inputs", Json::array()}};
    auto withThumb = [](TemplateEditorState& s) {
        s.thumbBytes = QByteArray("PNGDATA");
        s.thumbName = QStringLiteral("thumb.png");
        s.gfxBytes = QByteArray("GFX"); // no file name: no gfx part
        s.chromaJson = QStringLiteral("{\"color\":\"#00ff00\"}");
    };
    // All rows carry the keywords " rain ", yet just the two admin/template_ calls send them. A
    // new template without a subcategory omits subcategory_id, whereas an edit that clears it
    // sends the field empty, so the stored value is overwritten. user_id goes with the user's
    // create call and not with the update.
    const Row rows[] = {
        {"server new with a subcategory",
         [](EditorHarness&) {
             TemplateEditorArgs a;
             a.categoryId = 4;
             a.subcategoryId = 31;
             return a;
         },
         nullptr, "admin/template_create", "name=Weather|template_json={..}|subcategory_id=31|keywords=rain", "Stored",
         "Saved as draft. Publish it to make it live."},
        {"server new without one", [](EditorHarness&) { return TemplateEditorArgs{}; }, withThumb,
         "admin/template_create", "name=Weather|template_json={..}|chroma_json={\"color\":\"#00ff00\"}|keywords=rain|image@thumb.png",
         std::nullopt, "Saved as draft. Publish it to make it live."},
        {"server edit, subcategory cleared",
         [&body](EditorHarness& h) { return EditorHarness::existing(*h.catalogue->record(h.catalogue->add(storedRecord(body)))); },
         [](TemplateEditorState& s) { s.subcategoryId.reset(); }, "admin/template_update",
         "template_id=77|name=Weather|template_json={..}|subcategory_id=|keywords=rain", "Template updated",
         "Template updated"},
        {"user new",
         [](EditorHarness&) {
             TemplateEditorArgs a;
             // A user id alone selects the user's calls; 15 comes back as the first part of the
             // create request.
             a.userId = 15;
             return a;
         },
         nullptr, "admin/user_template_create", "user_id=15|name=Weather|template_json={..}", std::nullopt, "Saved"},
        {"user edit",
         [&body](EditorHarness& h) { return EditorHarness::existing(*h.catalogue->record(h.catalogue->add(storedRecord(body), "user")), 15); },
         nullptr,
         "admin/user_template_update", "template_id=77|name=Weather|template_json={..}", "Done", "Done"},
        {"agency edit",
         [&body](EditorHarness& h) {
             // No user id and a final true open the record as an agency frame, which leads to
             // agency/frame_update.
             return EditorHarness::existing(*h.catalogue->record(h.catalogue->add(storedRecord(body), "frame")), std::nullopt, true);
         },
         withThumb, "agency/frame_update",
         "template_id=77|name=Weather|template_json={..}|chroma_json={\"color\":\"#00ff00\"}|image@thumb.png",
         std::nullopt, "Saved"},
        {"agency new",
         [](EditorHarness&) {
             TemplateEditorArgs a;
             a.isAgencyFrame = true;
             return a;
         },
         nullptr, "agency/frame_create", "name=Weather|template_json={..}", std::nullopt, "Saved"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // A new harness for each row, since the edit rows all store id 77 and neither a notice nor
        // a request of one row may count for the next.
        EditorHarness h;
        h.catalogue->setSuccessMessage(row.serverMessage);
        // row.args runs before the screen exists, so the record of an edit row is already in the
        // catalogue when the editor opens it.
        TemplateEditorScreen* e = h.open(row.args(h));
        bool saved = false;
        QObject::connect(e, &TemplateEditorScreen::saved, [&saved] { saved = true; });
        // The blanks around the name and the keywords must be gone in the request: the rows expect
        // "Weather" and "rain".
        e->nameField()->setText(QStringLiteral("  Weather "));
        e->state().keywords = QStringLiteral(" rain ");
        // Must follow open(): opening fills the state from the record, so a subcategory cleared
        // earlier would be set again to 31.
        if (row.edit)
            row.edit(e->state());
        h.backend.clearRequests();
        // A QPointer becomes null when its object is destroyed, so the test can watch the screen
        // go without touching a dead pointer.
        QPointer<TemplateEditorScreen> alive(e);
        save(e);
        const auto sent = h.backend.requestsTo(std::string("/v19/index.php/") + row.path);
        // Stops the test here when the count is wrong, because sent[0] is read next.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(partsText(sent[0]), row.parts);
        EXPECT_TRUE(saved);
        // Read from the window, not from the screen, because a successful save closes the screen.
        EXPECT_EQ(snackText(&h.window).toStdString(), row.snack);
        EXPECT_TRUE(waitUntil([&] { return !alive; }));
    }
}

// One screen goes through three kinds of failure in turn. Stopping the backend comes last, as the
// refusals before it need a server that answers. The text box added at the start is counted at the
// end to show that failures cost no edits.
TEST(TemplateSaving, ShortNamesRefusalsAndABrokenConnection)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    e->addElement(EditorElementType::text);
    h.backend.clearRequests();

    // One character after trimming: refused before anything is sent.
    e->nameField()->setText(QStringLiteral(" a "));
    save(e);
    EXPECT_EQ(snackText(e), "Template name must be at least 2 characters");
    EXPECT_EQ(h.backend.requestsTo("/v19/index.php/admin/template_create").size(), 0u);

    // Refused by the backend: its message, else "Save failed"; the page stays.
    e->nameField()->setText(QStringLiteral("ab"));
    // Set again before the second save because a refusal covers one save.
    h.catalogue->refuseNextSave({{"status", false}, {"message", "Name taken"}});
    save(e);
    EXPECT_EQ(snackText(e), "Name taken");
    h.catalogue->refuseNextSave({{"status", false}});
    save(e);
    EXPECT_EQ(snackText(e), "Save failed");
    EXPECT_TRUE(Navigator::isShown(e));
    EXPECT_TRUE(e->saveButton()->isEnabled());

    // No server: Save works again, the sentence is the friendly one, the edits stay.
    h.backend.stop();
    save(e);
    // The saving flag must be cleared on failure as well as on success, or the screen would stay
    // in its busy state with no request running.
    EXPECT_FALSE(e->state().saving);
    EXPECT_TRUE(e->saveButton()->isEnabled());
    EXPECT_EQ(e->saveButton()->text(), "Save");
    const QString text = snackText(e);
    EXPECT_FALSE(text.isEmpty());
    // Either friendly sentence will do; the check rules out an empty notice and a raw error text.
    EXPECT_TRUE(text == NetworkErrorHandler::offlineSentence() || text == NetworkErrorHandler::genericSentence())
        << text.toStdString();
    EXPECT_EQ(e->state().elements.size(), 1u);
    EXPECT_EQ(e->state().name, "ab");
}

// Opens a template whose middle box cannot be read and checks what is kept, what is counted as
// left out, and that Update needs a confirmation before it sends the reduced body.
TEST(TemplateSaving, OpeningKeepsReadableBoxesAndAsksBeforeSaving)
{
    EditorHarness h;
    const Json good = {{"type", "video"}, {"diplayname", "Clip"}, {"postions", {{"x", 0}, {"y", 0}, {"w", 320}, {"h", 240}}}};
    // Unreadable because the display name is a map where a text is expected.
    const Json bad = {{"type", "textinput"}, {"diplayname", {{"not", "text"}}}};
    // The boxes stand under "input" here, while generateJson writes them under "inputs"; the
    // reader has to accept this key too. The width 1080.6 is there for the truncation check below.
    const Json body = {{"canvas", {{"width", 1080.6}, {"height", 1920}}}, {"input", {good, bad, good}}};
    const long long id = h.catalogue->add(storedRecord(body));
    TemplateEditorScreen* e = h.open(EditorHarness::existing(*h.catalogue->record(id)));
    QCoreApplication::processEvents();

    const TemplateEditorState& s = e->state();
    ASSERT_EQ(s.elements.size(), 2u);
    // Ids follow the place in the stored list, so the left-out box leaves a gap: places 0 and 2
    // give el_0 and el_2. The next number, 4, lies past both.
    EXPECT_EQ(s.elements[0].id, "el_0");
    EXPECT_EQ(s.elements[1].id, "el_2");
    EXPECT_EQ(s.nextElementNo, 4);
    EXPECT_EQ(s.leftOutBoxes, 1);
    EXPECT_EQ(snackText(e), "1 box of this template could not be read and was left out.");
    EXPECT_EQ(e->saveButton()->text(), "Update");
    EXPECT_EQ(s.templateId, id);
    // The record holds the text "31"; the state holds the number.
    EXPECT_EQ(s.subcategoryId, 31);
    EXPECT_EQ(s.categoryId, 4);
    EXPECT_EQ(s.keywords, "rain, sun");
    EXPECT_TRUE(s.isVideo);
    // The record's relative path is completed with the backend's address.
    EXPECT_EQ(s.gfxUrl, QString::fromStdString(h.backend.baseUrl()) + "/files/band.mp4");

    // The size text truncates the canvas to whole pixels.
    const Json written = Json::parse(TemplateDocument::generateJson(s).toStdString());
    EXPECT_EQ(written["size"], "1080x1920");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(written["canvas"], (Json{{"width", 1080}, {"height", 1920}}));

    // Update asks first; cancel sends nothing, confirming sends.
    h.backend.clearRequests();
    save(e);
    ASSERT_TRUE(e->leftOutConfirmation());
    QTest::mouseClick(e->leftOutConfirmation()->findChild<QPushButton*>(QStringLiteral("leftOutCancel")), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Counts requests to all paths, so cancelling may not cause any other call either.
    EXPECT_EQ(h.backend.requestCount(), 0u);
    save(e);
    // Taken before the click, since confirming saves and then destroys the screen.
    QPointer<TemplateEditorScreen> alive(e);
    QTest::mouseClick(e->leftOutConfirmation()->findChild<QPushButton*>(QStringLiteral("leftOutConfirmSave")),
                      Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !alive; }));
    EXPECT_EQ(h.backend.requestsTo("/v19/index.php/admin/template_update").size(), 1u);
}

TEST(TemplateSaving, GraphicsKindAndLayerOrderOfTheWrittenJson)
{
    struct Row {
        const char* gfxPath;
        bool isVideo;
    };
    // The suffix decides, whatever its case: PNG and webp are stills, mp4 is a video. A path
    // without a suffix and an empty path count as video.
    for (const Row& row : {Row{"g/frame.PNG", false}, Row{"g/frame.webp", false}, Row{"g/frame.mp4", true},
                           Row{"g/frame", true}, Row{"", true}}) {
        SCOPED_TRACE(row.gfxPath);
        TemplateEditorState s;
        TemplateDocument::parseExisting(Json{{"id", 1}, {"gfx_path", row.gfxPath}}, s);
        EXPECT_EQ(s.isVideo, row.isVideo);
    }
    TemplateEditorState s;
    PageCanvasLink page;
    for (auto t : {EditorElementType::text, EditorElementType::video, EditorElementType::sticker})
        ElementOperations::addElement(s, t, page);
    // The list order stays text, video, sticker while the layers become 2, 0, 1. The JSON is
    // written by ascending layer, so video (0) comes first, then sticker (1), then text (2). Names
    // are numbered per type, hence "Sticker 1" for the third box added.
    s.elements[0].order = 2;
    s.elements[1].order = 0;
    s.elements[2].order = 1;
    const Json inputs = Json::parse(TemplateDocument::generateJson(s).toStdString())["inputs"];
    EXPECT_EQ(inputs[0]["diplayname"], "Video 1");
    EXPECT_EQ(inputs[1]["diplayname"], "Sticker 1");
    EXPECT_EQ(inputs[2]["diplayname"], "Text 1");
}

TEST(TemplateSaving, RoundTripThroughTheCatalogue)
{
    EditorHarness h;
    TemplateEditorArgs args;
    args.subcategoryId = 31;
    TemplateEditorScreen* e = h.open(args);
    e->nameField()->setText(QStringLiteral("Round Trip"));
    for (auto t : {EditorElementType::video, EditorElementType::text, EditorElementType::sticker})
        e->addElement(t);
    // Changes the second box, the text, to a fractional position and another font size, so values
    // differing from the defaults have to survive the trip.
    e->state().elements[1].x = 120.5;
    e->state().elements[1].fontSize = 52;
    // Collected before the save, because the screen is gone after a successful one.
    std::vector<Json> designed;
    for (const EditorElement& b : ElementOperations::byLayer(e->state()))
        designed.push_back(b.toTemplateInput());
    save(e);
    const auto records = h.catalogue->records();
    ASSERT_EQ(records.size(), 1u);
    const Json first = records[0];
    EXPECT_EQ(first["subcategory_id"], 31);

    // Reopen the stored record: the same boxes.
    TemplateEditorScreen* again = h.open(EditorHarness::existing(first));
    std::vector<Json> reopened;
    for (const EditorElement& b : ElementOperations::byLayer(again->state()))
        reopened.push_back(b.toTemplateInput());
    EXPECT_EQ(reopened, designed);
    // With nothing left out, the update below goes through without a confirmation.
    EXPECT_FALSE(again->state().hasLeftOutContent());

    // Update without edits: the stored body does not change by a byte.
    save(again);
    const Json second = *h.catalogue->record(first["id"].get<long long>());
    // Proves that the update reached the catalogue; without it the equal bodies below could just
    // mean that nothing was saved.
    EXPECT_EQ(h.catalogue->lastCall(first["id"].get<long long>()), "template_update");
    EXPECT_EQ(second["template_json"], first["template_json"]);

    // And the converter hands the designed inputs to a project.
    const Json source = TemplateConverter::convert(second);
    EXPECT_EQ(source["json"]["input"], Json(designed));
}

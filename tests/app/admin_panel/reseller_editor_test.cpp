/*
 * Checks the reseller editor, from its text rules up to the whole sheet over a fake backend. The
 * rule tests call ResellerFormRules directly. The sheet tests open the editor on a stored record
 * or on null, set fields by key, run save() and then compare the request bodies, the messages
 * gathered in snacks and the finish code in result. Saving an existing record sends the record
 * first and the loaded app keys in a second request. Opening a sheet resets result but not snacks,
 * faults or requests, so the looping tests clear those themselves.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "support/real_input.h"
#include "app/widgets/screen_icons.h"
#include "app/config/app_theme.h"
#include "app/screens/admin_resellers/admin_resellers_screen.h"
#include "app/screens/admin_resellers/reseller_edit_sheet.h"
#include "app/screens/admin_resellers/reseller_form_rules.h"
#include "app/screens/admin_resellers/reseller_integrations_section.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/rewriting_validator.h"
#include "org_screen_test.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/org_data_set.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/pictures_arrived.h"
#include "support/reply_hold.h"

namespace {

// The eye button draws the given line icon, in the theme's muted ink, and no glyph text.
bool secretEyeDraws(QToolButton* eye, QIcon (*make)(const QColor&))
{
    // QIcon has no equality test, so both icons are drawn at the same size and compared pixel by
    // pixel; a wrong shape and a wrong ink both fail.
    const QImage expected = ScreenIcons::themed(make, &ThemeColors::onSurfaceVariant).pixmap(18, 18).toImage();
    return eye->text().isEmpty() && eye->icon().pixmap(18, 18).toImage() == expected;
}

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

// ---- the form's rules ----

TEST(ResellerFormRules, ChecksMatchTheTrimmedText)
{
    // Each row pairs a check with raw text and the message it must give, where an empty message
    // means the text passes. Trimming comes first: " A " counts as one character and misses the
    // minimum of two, while " com.BrandA.app " passes. keyError refuses lower case outright, since
    // turning it into capitals is the job of keyFilter.
    struct Case {
        QString (*check)(const QString&);
        const char* text;
        const char* message;
    } cases[] = {
        {&ResellerFormRules::nameError, " A ", "At least 2 chars"},
        {&ResellerFormRules::nameError, "Ab", ""},
        {&ResellerFormRules::displayNameError, "x", "Required"},
        {&ResellerFormRules::packageError, " com.BrandA.app ", ""},
        {&ResellerFormRules::packageError, "com", "Format: com.company.app"},
        {&ResellerFormRules::packageError, "1com.a", "Format: com.company.app"},
        {&ResellerFormRules::packageError, "com.brand-a.app", "Format: com.company.app"},
        {&ResellerFormRules::keyError, "AB", "3-32 chars (A-Z, 0-9, _)"},
        {&ResellerFormRules::keyError, "BRAND_A", ""},
        {&ResellerFormRules::keyError, "brand_a", "3-32 chars (A-Z, 0-9, _)"},
        {&ResellerFormRules::hexError, "", ""},
        {&ResellerFormRules::hexError, "#1976D2", ""},
        {&ResellerFormRules::hexError, "#801976D2", ""},
        {&ResellerFormRules::hexError, "#1976D", "Use #RRGGBB or #AARRGGBB"},
        {&ResellerFormRules::hexError, "1976D2", "Use #RRGGBB or #AARRGGBB"},
        {&ResellerFormRules::storeLinkError, "", ""},
        {&ResellerFormRules::storeLinkError, " https://play.example/x ", ""},
        {&ResellerFormRules::storeLinkError, "http://x", ""},
        {&ResellerFormRules::storeLinkError, "play.example/x", "Must start with http:// or https://"},
        {&ResellerFormRules::storeLinkError, "ftp://x", "Must start with http:// or https://"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(QString::fromUtf8(c.text)), QString::fromUtf8(c.message)) << c.text;
    // Any JSON value will do, so the array passes, while {tts: true} fails because JSON wants its
    // key names in quotes. Blank text counts as readable because save() never sends it as it is: a
    // create leaves the key out and an update sends "{}".
    for (const auto& [flags, ok] : {std::pair{"[1, 2]", true}, {"{tts: true}", false}, {"", true}, {"{\"tts\": true}", true}, {"{", false}})
        EXPECT_EQ(ResellerFormRules::flagsReadable(QString::fromUtf8(flags)), ok) << flags;
}

TEST(ResellerFormRules, KeysFromNamesAndGeneratedAppIds)
{
    // Runs of spaces, dots, dashes and underscores shrink to one underscore, and none is left at
    // either end. The cut at 32 characters matches the longest key that keyError accepts.
    EXPECT_EQ(ResellerFormRules::slugify(QStringLiteral("Brand A Pvt. Ltd.")), "BRAND_A_PVT_LTD");
    EXPECT_EQ(ResellerFormRules::slugify(QStringLiteral("  __news -- desk__ ")), "NEWS_DESK");
    EXPECT_EQ(ResellerFormRules::slugify(QString(40, QLatin1Char('q'))), QString(32, QLatin1Char('Q')));
    // The slug has no minimum length, so a one-letter name gives a key that keyError refuses until
    // someone lengthens it.
    EXPECT_EQ(ResellerFormRules::slugify(QStringLiteral("B")), "B");

    // An app id is RSLR-, a key, a dash and six upper-case hex digits. The key given first wins
    // over the name; with an empty key the name is slugified instead, and with both empty the
    // middle stays blank, which gives the double dash.
    const QRegularExpression brand(QStringLiteral("^RSLR-BRAND_A-[0-9A-F]{6}$"));
    const QString first = ResellerFormRules::generateAppId(QStringLiteral("BRAND_A"), QStringLiteral("Other"));
    EXPECT_TRUE(brand.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(brand.match(ResellerFormRules::generateAppId(QString(), QStringLiteral("Brand A"))).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^RSLR--[0-9A-F]{6}$")).match(ResellerFormRules::generateAppId({}, {})).hasMatch());
    // Six random digits repeat once in sixteen million draws; a few draws all alike mean no randomness.
    QSet<QString> parts;
    for (int i = 0; i < 4; ++i)
        parts << ResellerFormRules::randomHex();
    EXPECT_GT(parts.size(), 1);
}

TEST(ResellerFormRules, SwatchReadsAlphaFirst)
{
    // Six digits carry no alpha, so the colour must come out fully opaque: #1976D2 is read as
    // 0xFF1976D2.
    const auto opaque = ResellerFormRules::swatchColour(QStringLiteral("#1976D2"));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->rgba(), 0xFF1976D2u);
    // With eight digits the first pair is the alpha, so #801976D2 is the same blue at 0x80, or 128
    // of 255. Read with alpha last, it would be another colour.
    const auto half = ResellerFormRules::swatchColour(QStringLiteral("#801976D2"));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->alpha(), 0x80);
    // QColor::rgb() puts 0xFF in the top byte whatever the alpha is, so the mask leaves just red,
    // green and blue to compare.
    EXPECT_EQ(half->rgb() & 0xFFFFFFu, 0x1976D2u);
    // A colour needs a # and exactly six or eight digits; five, seven or a missing # give an empty
    // optional.
    for (const char* bad : {"#1976D", "", "1976D2", "#1976D2F"})
        EXPECT_FALSE(ResellerFormRules::swatchColour(QString::fromUtf8(bad))) << bad;
}

// Typed and pasted text both go through the filter, which keeps what it can.
TEST(ResellerFormRules, FiltersRewriteTypedAndPastedText)
{
    // The hex row keeps the # and the first eight hex digits: the space and the z go, 1976d2ff
    // fills the limit and 0011 is cut off. In the key row ß becomes SS in capitals, so one letter
    // typed can leave two. The phone filter drops brackets and letters but keeps the plus, the
    // spaces and the dash.
    struct Case {
        QString (*filter)(const QString&);
        const char* input;
        const char* shown;
    } cases[] = {
        {&ResellerFormRules::keyFilter, "brand a-ß", "BRANDASS"},
        {&ResellerFormRules::keyFilter, "news_team#1", "NEWS_TEAM1"},
        {&ResellerFormRules::hexFilter, "#19 76zd2ff0011", "#1976d2ff"},
        {&ResellerFormRules::phoneFilter, "+91 (987) 65-43x", "+91 987 65-43"},
    };
    for (const Case& c : cases) {
        const QString input = QString::fromUtf8(c.input);
        QLineEdit typed, pasted;
        // Both fields are new for each row, and each owns its validator as a child, so nothing
        // carries over between filters.
        for (QLineEdit* e : {&typed, &pasted})
            e->setValidator(new RewritingValidator(c.filter, e));
        // Typing runs the filter after each character, on text it has already rewritten, while
        // insert() runs it once on the whole input. The two agree only if filtering filtered text
        // again changes nothing.
        QTest::keyClicks(&typed, input);
        pasted.insert(input);
        EXPECT_EQ(typed.text(), QString::fromUtf8(c.shown)) << "typed " << c.input;
        EXPECT_EQ(pasted.text(), QString::fromUtf8(c.shown)) << "pasted " << c.input;
        // The rewritten text can differ in length from what was pasted, so the cursor has to be
        // placed anew at its end.
        EXPECT_EQ(pasted.cursorPosition(), pasted.text().size()) << c.input;
    }
}

// ---- the sheet over the data set ----

class ResellerEditorTest : public OrgScreenTest {
protected:
    // Reads the data set itself, not a reply, so a test sees what a save really left behind. An
    // unknown id gives JSON null, which openSheet would take for a new record.
    Json stored(long long id) const
    {
        for (const Json& e : org->editionRecords())
            if (e.value("id", 0LL) == id)
                return e;
        return nullptr;
    }
    // Opens the editor on `record` (null: new) and waits for the stored keys of an
    // existing one.
    ResellerEditSheet* openSheet(const Json& record)
    {
        // Emptied for each sheet, so that the finish code of an earlier one cannot satisfy a wait
        // on this one.
        result.reset();
        sheet = new ResellerEditSheet(host.get(), record, [this](const QString& text, bool error) { snacks.emplace_back(text, error); });
        // The wait below runs the event loop, in which the sheet could close and be deleted. The
        // QPointer then turns null and the condition reads false instead of touching a dead
        // object.
        QPointer<ResellerEditSheet> watched = sheet;
        QObject::connect(sheet, &BottomSheet::finished, host.get(), [this](int r) { result = r; });
        // The sheet goes in as a parameter because a coroutine copies its parameters into its own
        // frame. A capture would live in the lambda object, which is gone at the end of this
        // statement while the task still waits for the sheet to finish.
        AppErrorHooks::runGuarded([](ResellerEditSheet* s) -> QCoro::Task<void> {
            auto shown = BottomSheet::run(s);
            co_await shown;
        }(sheet));
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns one. For a new record there are no keys to load, so the wait ends once the
        // sheet is visible.
        EXPECT_TRUE(waitUntil([&] { return watched && watched->isVisible() && !watched->integrations()->isLoading(); }));
        return sheet;
    }
    // Looks for the exact text with the same error flag among the messages since snacks was last
    // cleared; neither order nor repeats count.
    bool snacked(const QString& text, bool error) const
    {
        return std::find(snacks.begin(), snacks.end(), std::pair{text, error}) != snacks.end();
    }
    // A dialog is a window of its own, so it is sought by object name among the application's
    // top-level widgets. Hidden ones are passed over, which keeps a dialog from an earlier case
    // from being taken. Null comes back if none shows up in time, so callers check before use.
    QDialog* testMailDialog()
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String("testMailDialog"))
                    found = qobject_cast<QDialog*>(w);
            return found != nullptr;
        });
        return found;
    }

    // The sheet opened last. Once it has finished, the tests turn to result, snacks and the
    // backend and leave this pointer alone.
    ResellerEditSheet* sheet = nullptr;
    // Empty while the sheet is open, 1 after a save that went through, -1 when the sheet was
    // closed without one.
    std::optional<int> result;
    // Messages in the order the sheet reported them, each with true for an error. They pile up
    // across sheets until a test clears them.
    std::vector<std::pair<QString, bool>> snacks;
};

TEST_F(ResellerEditorTest, NewRecordTakesItsKeyFromTheNameAndCreatesWithGivenKeysOnly)
{
    openSheet(nullptr);
    EXPECT_EQ(sheet->textOf("feature_flags_json"), "{}");
    EXPECT_EQ(sheet->typeBox()->currentData().toString(), "standard");
    EXPECT_TRUE(sheet->activeSwitch()->isChecked());
    EXPECT_FALSE(sheet->testMailButton()->isEnabled());
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("connectedAppsSaveFirst")));
    // The connected apps need a saved record to belong to. Until then a label stands in their
    // place, and no load may go out under id 0.
    EXPECT_EQ(sent("admin/reseller_integrations/0"), 0u);

    QLineEdit* name = sheet->lineOf("name");
    QLineEdit* key = sheet->lineOf("reseller_key");
    // Each click is an edit of its own. The first finds the key empty and writes B; after that the
    // key is filled and the name no longer touches it.
    QTest::keyClicks(name, QStringLiteral("Brand A"));
    EXPECT_EQ(key->text(), "B") << "the first letter fills the key, later ones leave it";
    // The name fills the key only while the key is empty, so the key is cleared on both sides of
    // emptying the name. insert() then brings the whole name in one edit, which gives the full
    // slug and not just its first letter.
    key->clear();
    name->clear();
    key->clear();
    name->insert(QStringLiteral("Brand A Pvt. Ltd."));
    EXPECT_EQ(key->text(), "BRAND_A_PVT_LTD");
    key->clear();
    name->clear();
    key->clear();
    name->insert(QString(40, QLatin1Char('z')));
    EXPECT_EQ(key->text(), QString(32, QLatin1Char('Z')));

    name->setText(QStringLiteral("  Brand A  "));
    // The key still holds the run of Z, which a new name leaves alone, so it has to be set by
    // hand.
    key->setText(QStringLiteral("BRAND_A"));
    sheet->generateAppId();
    const QString appId = sheet->textOf("app_id");
    EXPECT_TRUE(appId.startsWith("RSLR-BRAND_A-"));
    sheet->generateAppId();
    EXPECT_NE(sheet->textOf("app_id"), appId) << "a new random part each time";

    sheet->setTextOf("app_display_name", QStringLiteral("Brand A Video"));
    sheet->setTextOf("package_id", QStringLiteral(" com.BrandA.app "));
    sheet->setTextOf("company_name", QStringLiteral(" Brand A Ltd "));
    // Blank flags are left out of the create body below, whereas an update sends "{}" for them.
    sheet->setTextOf("feature_flags_json", QStringLiteral("  "));
    // The box starts on standard; the second entry carries the value brisquel that the body below
    // expects.
    sheet->typeBox()->setCurrentIndex(1);
    sheet->activeSwitch()->setChecked(false);
    const QString finalAppId = sheet->textOf("app_id");
    testsupport::run(sheet->save());
    // The finish code arrives through the sheet's finished signal, so it is waited for and not
    // presumed to be there when save() returns.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 1);
    // Key by key: the six that always go, and of the others only those given, trimmed.
    EXPECT_EQ(lastBody("admin/reseller_create"), Json({{"name", "Brand A"},
                                                       {"app_display_name", "Brand A Video"},
                                                       {"package_id", "com.BrandA.app"},
                                                       {"reseller_key", "BRAND_A"},
                                                       {"app_id", finalAppId.toStdString()},
                                                       {"company_name", "Brand A Ltd"},
                                                       {"reseller_type", "brisquel"},
                                                       {"status", 0}}));
    // The id 8 depends on the editions the data set starts with, so it has to change along with
    // them.
    EXPECT_EQ(stored(8).value("reseller_key", ""), "BRAND_A") << "the data set stored it";
}

TEST_F(ResellerEditorTest, InvalidFieldsAndUnreadableFlagsSendNothing)
{
    openSheet(nullptr);
    // This also fills the empty key with "A", which is why the key has an error below although the
    // test never set it.
    sheet->setTextOf("name", QStringLiteral("A"));
    sheet->setTextOf("package_id", QStringLiteral("1com.a"));
    sheet->setTextOf("theme_primary_hex", QStringLiteral("#1976D"));
    sheet->setTextOf("play_store_url", QStringLiteral("play.example"));
    EXPECT_FALSE(sheet->swatch()) << "the question mark shows";
    testsupport::run(sheet->save());
    EXPECT_EQ(sheet->errorOf("name"), "At least 2 chars");
    EXPECT_EQ(sheet->errorOf("app_display_name"), "Required");
    EXPECT_EQ(sheet->errorOf("package_id"), "Format: com.company.app");
    EXPECT_EQ(sheet->errorOf("theme_primary_hex"), "Use #RRGGBB or #AARRGGBB");
    EXPECT_EQ(sheet->errorOf("play_store_url"), "Must start with http:// or https://");
    // An empty store link is allowed, so this field stays without a message while its neighbour
    // gets one.
    EXPECT_EQ(sheet->errorOf("app_store_url"), "");
    EXPECT_EQ(sheet->errorOf("reseller_key"), "3-32 chars (A-Z, 0-9, _)") << "\"A\" from the first name";

    sheet->setTextOf("name", QStringLiteral("Brand B"));
    sheet->setTextOf("app_display_name", QStringLiteral("Brand B"));
    // The key already holds "A" and no longer follows the name, so it has to be corrected on its
    // own.
    sheet->setTextOf("reseller_key", QStringLiteral("BRAND_B"));
    sheet->setTextOf("package_id", QStringLiteral("com.brandb.app"));
    sheet->setTextOf("theme_primary_hex", QStringLiteral("#801976D2"));
    ASSERT_TRUE(sheet->swatch());
    EXPECT_EQ(sheet->swatch()->alpha(), 0x80);
    sheet->setTextOf("play_store_url", QString());
    // All fields pass now, so this save gets as far as the flags. Their error comes as a message
    // and not under a field, and it must still stop the save before the request.
    sheet->setTextOf("feature_flags_json", QStringLiteral("{tts: true}"));
    testsupport::run(sheet->save());
    EXPECT_TRUE(snacked(QStringLiteral("Feature flags must be valid JSON"), true));
    EXPECT_EQ(sent("admin/reseller_create"), 0u);

    // A refusal keeps the sheet open with everything typed.
    sheet->setTextOf("feature_flags_json", QStringLiteral("[1, 2]"));
    // This package belongs to another edition in the data set, and its format is valid, so the
    // refusal comes from the backend and not from the form.
    sheet->setTextOf("package_id", QStringLiteral("com.tarnwick.news"));
    testsupport::run(sheet->save());
    EXPECT_TRUE(snacked(QStringLiteral("Package ID already used by another reseller"), true));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(sheet->textOf("feature_flags_json"), "[1, 2]");
    EXPECT_EQ(lastBody("admin/reseller_create")["feature_flags_json"], "[1, 2]") << "any JSON value passes";
    // The button is off while a save runs, so after a refusal it must come back for another try.
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
}

TEST_F(ResellerEditorTest, UpdateSendsEveryKeyButTheKeyAndSavesTheLoadedApps)
{
    // Edition 2 has null flags, a mail secret of its own and stored keys for google_drive, youtube
    // and a provider for which the sheet has no card. The checks below lean on all of these.
    Json record = stored(2);
    openSheet(record);
    // The key is fixed once a record exists; the field is locked here and the update body must not
    // carry it.
    EXPECT_FALSE(sheet->lineOf("reseller_key")->isEnabled());
    EXPECT_EQ(sheet->textOf("feature_flags_json"), "{}") << "null flags";
    EXPECT_EQ(sheet->textOf("mail_app_secret"), "north-mail-secret");
    EXPECT_EQ(sheet->lineOf("mail_app_secret")->echoMode(), QLineEdit::Password);
    // Each eye shows its action: an open eye while masked, a crossed one while shown.
    for (const char* name : {"mailSecretEye", "integrationEye_youtube"}) {
        auto* eye = sheet->findChild<QToolButton*>(QLatin1String(name));
        ASSERT_TRUE(eye) << name;
        EXPECT_TRUE(secretEyeDraws(eye, ScreenIcons::eye)) << name << " while masked";
        testsupport::clickOn(eye);
        EXPECT_TRUE(secretEyeDraws(eye, ScreenIcons::eyeOff)) << name << " while shown";
    }
    // The loop clicked the mail eye once, so its field now shows plain text.
    EXPECT_EQ(sheet->lineOf("mail_app_secret")->echoMode(), QLineEdit::Normal);

    ResellerIntegrationsSection* apps = sheet->integrations();
    EXPECT_TRUE(apps->loaded());
    // A chip reads "Set up" when its card has an id, live or development, together with a secret,
    // typed or already stored. It follows the fields as they are edited: facebook changes only
    // when the secret joins the id.
    EXPECT_EQ(apps->chipText("google_drive"), "Set up");
    EXPECT_EQ(apps->chipText("youtube"), "Set up") << "a development id and a stored secret";
    EXPECT_EQ(apps->chipText("facebook"), "Not set up");
    EXPECT_EQ(apps->secretHelp("google_drive"), "A key is already saved. Leave blank to keep it.");
    EXPECT_EQ(apps->secretHelp("facebook"), "Not saved yet.");
    EXPECT_TRUE(apps->secretField("google_drive")->text().isEmpty()) << "secrets never come back";
    apps->idField("facebook")->setText(QStringLiteral("1234567890123456"));
    EXPECT_EQ(apps->chipText("facebook"), "Not set up") << "an id without a secret";
    // The spaces are there on purpose: the integrations body below must carry fb-secret without
    // them.
    apps->secretField("facebook")->setText(QStringLiteral(" fb-secret "));
    EXPECT_EQ(apps->chipText("facebook"), "Set up");
    // The stored secret remains, yet without an id the card no longer counts as set up. The
    // cleared id goes out as "" below.
    apps->idField("google_drive")->clear();
    EXPECT_EQ(apps->chipText("google_drive"), "Not set up");

    sheet->setTextOf("feature_flags_json", QString());
    sheet->setTextOf("company_email", QStringLiteral(" desk@northstar.example "));
    testsupport::run(sheet->save());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 1);
    const Json body = lastBody("admin/reseller_update");
    EXPECT_FALSE(body.contains("reseller_key"));
    EXPECT_EQ(body["id"], 2);
    EXPECT_EQ(body["feature_flags_json"], "{}");
    EXPECT_EQ(body["company_email"], "desk@northstar.example");
    EXPECT_EQ(body["company_address"], "") << "every key goes, blank as \"\"";
    EXPECT_EQ(body["status"], 1);
    // The count catches a key that was added or dropped and that none of the lines above names.
    EXPECT_EQ(body.size(), 18u) << "the id, fifteen texts, type and status";

    // The sheet never received the stored secrets, so it can send only the one typed here and
    // leaves the others blank. Each of the three cards goes out, changed or not.
    EXPECT_EQ(lastBody("admin/reseller_integrations_update"), Json::parse(R"({"reseller_id": 2, "integrations": [
      {"provider": "google_drive", "client_id": "", "client_id_dev": "", "client_secret": ""},
      {"provider": "youtube", "client_id": "", "client_id_dev": "north-yt-dev.apps.example", "client_secret": ""},
      {"provider": "facebook", "client_id": "1234567890123456", "client_id_dev": "", "client_secret": "fb-secret"}]})"));
    // The third stored entry is the provider without a card. The sheet does not send it, and its
    // absence from the list must not delete it.
    const Json keys = org->integrationsOf(2);
    EXPECT_EQ(keys[0]["secret"], "drive-secret") << "a blank secret keeps the stored one";
    EXPECT_EQ(keys[2]["secret"], "tt-secret") << "an unknown provider is left alone";
    EXPECT_EQ(stored(2)["company_email"], "desk@northstar.example");
}

// A key load that failed must not save the empty cards over the stored keys.
TEST_F(ResellerEditorTest, KeysThatWereNotLoadedAreNotSaved)
{
    // keySaves is the number of integrations_update requests expected: none when the load failed,
    // one when the load worked and just the save is refused. The record itself is saved in all
    // three cases, and the user reads the same message. The star in a call stands for the record
    // id.
    struct Case {
        const char* what;
        std::string call;
        OrgDataSet::Fault fault;
        size_t keySaves;
    } cases[] = {
        {"load refused", "admin/reseller_integrations/*", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}}}, 0},
        {"load dropped", "admin/reseller_integrations/*", {OrgDataSet::Fault::Kind::drop}, 0},
        {"save refused", "admin/reseller_integrations_update", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}}}, 1},
    };
    for (const Case& c : cases) {
        // Faults, logged requests and messages outlive a case, so they are cleared before the next
        // sheet opens.
        org->clearFaults();
        // The fault has to be in place before openSheet, because opening the sheet is what sends
        // the key load.
        org->setFault(c.call, c.fault);
        backend.clearRequests();
        snacks.clear();
        openSheet(stored(2));
        // After a failed load the card is empty although the keys are stored, so the chip alone
        // cannot tell the two apart. That is why save() has to know whether the load succeeded.
        EXPECT_EQ(sheet->integrations()->chipText("google_drive"), c.keySaves ? "Set up" : "Not set up") << c.what;
        testsupport::run(sheet->save());
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.what;
        EXPECT_EQ(*result, 1) << c.what << ": the record was saved";
        EXPECT_EQ(sent("admin/reseller_update"), 1u) << c.what;
        EXPECT_EQ(sent("admin/reseller_integrations_update"), c.keySaves) << c.what;
        EXPECT_TRUE(snacked(QStringLiteral("Reseller saved, but the app keys could not be saved. Please open it again and retry."), true))
            << c.what;
        EXPECT_EQ(org->integrationsOf(2)[0]["client_id"], "north-drive.apps.example") << c.what;
        // Lets events left over from the closed sheet run before the next case opens its own.
        QApplication::processEvents();
    }
}

TEST_F(ResellerEditorTest, MasterKeepsItsTypeAndSwitch)
{
    openSheet(stored(1));
    // Edition 1 is the master. Both controls are locked, with the switch on, so neither its type
    // nor its active state can be changed from this sheet.
    EXPECT_TRUE(sheet->isMaster());
    EXPECT_FALSE(sheet->typeBox()->isEnabled());
    EXPECT_FALSE(sheet->activeSwitch()->isEnabled());
    EXPECT_TRUE(sheet->activeSwitch()->isChecked());
    auto* warning = sheet->findChild<QLabel*>(QStringLiteral("masterWarning"));
    ASSERT_TRUE(warning);
    // findChild also returns hidden widgets, so finding the label does not yet show that it is on
    // screen.
    EXPECT_TRUE(warning->isVisible());
    // Nothing was typed, so the colour has to come from the stored record at opening.
    EXPECT_EQ(sheet->swatch()->rgba(), 0xFF1565C0u);
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("mailKeysNote"))->text().contains("console.mailservice.app"));
}

TEST_F(ResellerEditorTest, ClosingWhileSavingLetsTheRequestFinishAndNothingFollows)
{
    // The save is answered once the sheet has closed.
    auto held = std::make_shared<testsupport::ReplyHold>();
    // The lambda keeps its own share of the hold, so the object stays alive for the backend even
    // if an ASSERT ends this test early.
    org->setFault("admin/reseller_update", {OrgDataSet::Fault::Kind::delay, 0, {}, -1, 200, [held] { held->waitForRelease(); }});
    openSheet(stored(2));
    bool finished = false;
    // The save runs in the background because testsupport::run would wait for the very reply that
    // is being held back. The flag is set once save() has returned, so the test knows when the
    // late reply has been dealt with.
    AppErrorHooks::runGuarded([](ResellerEditSheet* s, bool* done) -> QCoro::Task<void> {
        auto saving = s->save();
        co_await saving;
        *done = true;
    }(sheet, &finished));
    // Waiting for this state makes sure the close below comes while a save is under way.
    ASSERT_TRUE(waitUntil([&] { return sheet->isSaving(); }));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(sheet->saveButton()->text(), "◌  Saving…");
    // Close first and release second; the other way round, the reply could reach a sheet that is
    // still open and the save would simply complete.
    sheet->findChild<QToolButton*>(QStringLiteral("resellerEditClose"))->click();
    held->release();
    // The reply reaches the client after the sheet closed; nothing may follow it.
    ASSERT_TRUE(waitUntil([&] { return finished; }, 5000));
    QApplication::processEvents();
    // A save carried through would have left 1. Comparing the optional itself also fails cleanly
    // if the sheet has not finished at all.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(sent("admin/reseller_integrations_update"), 0u);
    EXPECT_TRUE(snacks.empty());
}

TEST_F(ResellerEditorTest, TestMailAsksARecipientAndNamesTheKeysUsed)
{
    struct Case {
        const char* what;
        // Edition 2, NORTHSTAR, has mail keys of its own; edition 3, RIVERSIDE, has none, so its
        // mail goes out with those of MASTER.
        long long edition;
        const char* typed; // nullptr: the dialog is cancelled
        // When set, this replaces the data set's own reply to admin/mail_test. A good reply that
        // names no keys makes the message fall back to the key of the edition, hence RIVERSIDE in
        // that row.
        std::optional<Json> answer;
        // nullptr where the sheet must say nothing, as after a cancel or an empty recipient.
        const char* message;
        bool error;
    } cases[] = {
        {"cancelled", 2, nullptr, {}, nullptr, false},
        {"empty", 2, "", {}, nullptr, false},
        {"no dot after the at", 2, "a@b", {}, "Enter a valid email address", true},
        {"own keys", 2, " desk@news.example ", {}, "Test email sent to desk@news.example (keys: NORTHSTAR)", false},
        {"falls back to MASTER", 3, "desk@news.example", {}, "Test email sent to desk@news.example (keys: MASTER)", false},
        {"no keys named in the reply", 3, "desk@news.example", Json{{"status", true}},
         "Test email sent to desk@news.example (keys: RIVERSIDE)", false},
        {"refused", 3, "desk@news.example", Json{{"status", false}}, "Test failed", true},
    };
    for (const Case& c : cases) {
        org->clearFaults();
        if (c.answer)
            org->setFault("admin/mail_test", {OrgDataSet::Fault::Kind::answer, 0, *c.answer});
        backend.clearRequests();
        snacks.clear();
        openSheet(stored(c.edition));
        ASSERT_TRUE(sheet->testMailButton()->isEnabled()) << c.what;
        // Left running on purpose: the task waits for the dialog that the lines below find and
        // answer, so blocking on it here would never get that far.
        AppErrorHooks::runGuarded(sheet->sendTestEmail());
        QDialog* ask = testMailDialog();
        ASSERT_TRUE(ask) << c.what;
        auto* recipient = ask->findChild<QLineEdit*>(QStringLiteral("testMailRecipient"));
        // The dialog starts with the company email from the form; each case that sends then
        // overwrites it.
        EXPECT_EQ(recipient->text(), sheet->textOf("company_email").trimmed()) << c.what;
        if (c.typed) {
            recipient->setText(QString::fromUtf8(c.typed));
            ask->findChild<QPushButton*>(QStringLiteral("testMailSend"))->click();
        } else {
            ask->findChild<QPushButton*>(QStringLiteral("testMailCancel"))->click();
        }
        if (c.message) {
            ASSERT_TRUE(waitUntil([&] { return snacked(QString::fromUtf8(c.message), c.error); })) << c.what;
        } else {
            // No event marks that nothing happened, so a stray message gets 100 ms to turn up.
            testsupport::spin(100);
            EXPECT_TRUE(snacks.empty()) << c.what;
        }
        // A request is due when the message is no error, or when the error is the backend's own
        // answer. "a@b" is an error without an answer, so it must be stopped before anything is
        // sent.
        const bool reached = c.message && (!c.error || c.answer);
        EXPECT_EQ(sent("admin/mail_test"), reached ? 1u : 0u) << c.what;
        if (reached) {
            // The recipient is trimmed, and the key names the edition being edited even when the
            // mail ends up using MASTER's keys.
            EXPECT_EQ(lastBody("admin/mail_test"),
                      Json({{"recipient", "desk@news.example"}, {"reseller_key", c.edition == 2 ? "NORTHSTAR" : "RIVERSIDE"}}))
                << c.what;
        }
        // A test mail leaves the sheet open, so it is closed by hand; otherwise the next case
        // would open a second sheet on top.
        sheet->finish(-1);
        QApplication::processEvents();
    }
}

TEST_F(ResellerEditorTest, OnlyAdministratorsMayUseTheEditionCalls)
{
    // First the data set's role table is checked for each edition call, then three of the calls
    // are made under other roles, so that the refusal is seen at work and not just listed.
    for (const char* call : {"admin/reseller/*", "admin/reseller_status", "admin/reseller_create", "admin/reseller_update",
                             "admin/reseller_integrations/*", "admin/reseller_integrations_update", "admin/mail_test"})
        EXPECT_EQ(OrgDataSet::rolesAllowed(call), std::set<std::string>({"admin"})) << call;
    for (const char* role : {"sub_admin", "reseller", "designer", "sales_manager", "user"}) {
        signIn(role);
        // The braces build the whole list first, so all three calls have been answered before the
        // loop body runs.
        for (const Json& reply : {testsupport::run(AuthService::instance().getReseller(2)),
                                  testsupport::run(AuthService::instance().getResellerIntegrations(2)),
                                  testsupport::run(AuthService::instance().testMailForReseller(QStringLiteral("a@b.c"), QStringLiteral("NORTHSTAR")))}) {
            // The default is true, so a reply without any status fails here instead of passing as
            // a refusal.
            EXPECT_FALSE(reply.value("status", true)) << role;
            EXPECT_FALSE(reply.contains("reseller") || reply.contains("integrations")) << role;
        }
    }
}

// The list opens the editor on a freshly read record and reloads after a save only.
TEST_F(ResellerEditorTest, TheListOpensTheEditorOnAFreshRecord)
{
    auto* list = new AdminResellersScreen(host.get());
    list->resize(host->size());
    list->show();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }));
    EXPECT_EQ(list->resellers().size(), size_t(OrgDataSet::kEditionsPerPage)) << "the first page only";
    // Gives the check above its meaning: if one page held all editions, it would pass even for a
    // list that loads everything at once.
    EXPECT_GT(org->editionRecords().size(), size_t(OrgDataSet::kEditionsPerPage));
    // Drops the list's own first load from the count. The log is not cleared again, so the reload
    // after the save must be request number one.
    backend.clearRequests();
    AppErrorHooks::runGuarded(list->openEditSheet(list->resellers()[1]));
    ResellerEditSheet* editor = nullptr;
    // The editor exists only after the fresh record has been read, so it is looked up anew on each
    // poll.
    ASSERT_TRUE(waitUntil([&] { return (editor = host->findChild<ResellerEditSheet*>()) && editor->isVisible(); }));
    EXPECT_EQ(sent("admin/reseller/2"), 1u);
    EXPECT_EQ(editor->textOf("mail_app_key"), "ms_north") << "the full record, not the list's short one";
    editor->findChild<QPushButton*>(QStringLiteral("resellerCancel"))->click();
    testsupport::spin(100);
    EXPECT_EQ(sent("admin/resellers"), 0u) << "no reload without a save";

    AppErrorHooks::runGuarded(list->openEditSheet(list->resellers()[1]));
    ASSERT_TRUE(waitUntil([&] {
        // The cancelled editor may still be a hidden child of host, so only a visible one whose
        // keys have loaded is taken.
        editor = nullptr;
        for (auto* e : host->findChildren<ResellerEditSheet*>())
            if (e->isVisible() && !e->integrations()->isLoading())
                editor = e;
        return editor != nullptr;
    }));
    editor->setTextOf("app_display_name", QStringLiteral("Northstar Live"));
    AppErrorHooks::runGuarded(editor->save());
    ASSERT_TRUE(waitUntil([&] { return sent("admin/resellers") == 1 && !list->isLoading(); }));
    // Reads the list's own copy and not the data set, so the new name can only have come with the
    // reload.
    EXPECT_EQ(list->resellers()[1].value("app_display_name", ""), "Northstar Live");
}

TEST_F(ResellerEditorTest, ShotsOnXvfbEditor)
{
    openSheet(nullptr);
    sheet->setTextOf("name", QStringLiteral("Brand A"));
    sheet->setTextOf("theme_primary_hex", QStringLiteral("#1976D2"));
    // Pictures arrive on their own time, and a shot taken too early would lack them.
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("reseller_editor_new")));
    // Each sheet is closed and its events are run before the next opens, so that no shot shows one
    // sheet over another.
    sheet->finish(-1);
    QApplication::processEvents();

    openSheet(stored(1));
    auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("resellerEditScroll"));
    scroll->ensureWidgetVisible(sheet->findChild<QLabel*>(QStringLiteral("masterWarning")));
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("reseller_editor_master")));
    sheet->finish(-1);
    QApplication::processEvents();

    openSheet(stored(2));
    scroll = sheet->findChild<QScrollArea*>(QStringLiteral("resellerEditScroll"));
    // Puts the section 8 pixels below the top of the view. y() is relative to the parent widget,
    // so this holds as long as the section sits directly in the scrolled content.
    scroll->verticalScrollBar()->setValue(sheet->integrations()->y() - 8);
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("reseller_connected_apps")));
}

} // namespace

// The voice-over page of the voices on this computer (libespeak-ng), offscreen: its
// languages named in words, a language change through the keyboard, a preview spoken and
// ended, and a generated file that becomes the step's voice-over when the editor's panel
// opened the page from its "System voices" row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include "app/models/step_data.h"
#include "app/models/template_model.h"
#include "app/screens/tts/tts_screen.h"
#include "app/services/settings_service.h"
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"
#include "app/widgets/audio_edit_panel/audio_panel_seams.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/reported_task.h"

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::waitUntil;
using Json = nlohmann::ordered_json;

namespace {

class SystemTtsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 900);
        window.show();
    }
    void TearDown() override { AudioPanelSeams::reset(); }

    QStringList labels(QComboBox* box) const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    testsupport::IsolatedHome home;
    QWidget window;
};

} // namespace

TEST_F(SystemTtsPage, LanguagesAreNamedAndPreviewAndKeyboardChoiceWork)
{
    testsupport::run(SettingsService::setTtsLanguage(QStringLiteral("en-us")));
    auto* page = new TtsScreen(&window);
    page->resize(window.size());
    page->show();
    testsupport::run(page->opened());
    ASSERT_TRUE(page->isAvailable());
    QComboBox* languages = page->languageBox();
    ASSERT_GT(languages->count(), 20) << "the machine's voices, by language";
    const QStringList shown = labels(languages);
    for (const char* name : {"English (US)", "English (UK)", "German", "Hindi", "Afrikaans"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(name))) << name;
    // A variant the table has no row for is listed by its code alone.
    EXPECT_TRUE(shown.contains(QStringLiteral("en-gb-scotland"))) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(shown.join(QLatin1Char('|')).contains(QStringLiteral("(UK, ")));
    EXPECT_EQ(languages->currentData().toString(), QStringLiteral("en-us"));
    EXPECT_EQ(languages->currentText(), QStringLiteral("English (US)"));
    ASSERT_GT(page->voiceBox()->count(), 0);
    for (const TtsSystemVoice& v : page->voices())
        EXPECT_EQ(v.locale, QStringLiteral("en-us"));

    // The next language by the keyboard: its own voices, and the choice is kept.
    languages->setFocus();
    QTest::keyClick(languages, Qt::Key_Down);
    const QString next = languages->currentData().toString();
    ASSERT_NE(next, QStringLiteral("en-us"));
    ASSERT_TRUE(waitUntil([&] { return !page->voices().empty() && page->voices().front().locale == next; }));
    EXPECT_EQ(testsupport::run(SettingsService::getTtsLanguage()), next);

    // A preview is spoken and ends by itself (on the player's own clock without a device).
    QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(page->isPreviewing());
    EXPECT_EQ(page->previewButton()->text(), QStringLiteral("■  Stop"));
    ASSERT_TRUE(waitUntil([&] { return !page->isPreviewing(); }, 30000));
    EXPECT_EQ(page->previewButton()->text(), QStringLiteral("▶  Preview"));
    EXPECT_FALSE(page->generateButton()->isEnabled()) << "no text yet";
    delete page;
}

TEST_F(SystemTtsPage, TheGeneratedFileBecomesTheVoiceOverTrack)
{
    AudioPanelSeams::current().openSystemTts = [](QWidget* context) { return TtsScreen::open(context); };
    Json body = {{"width", 1280}, {"height", 720}, {"isvideo", "false"}, {"input", Json::array()}};
    Json source = {{"id", 1}, {"name", "T"}, {"json", body}};
    StepData step(source, TemplateModel::fromJson(source), QStringLiteral("1"));
    auto* vo = new AudioEditPanel({QStringLiteral("vo"), &step, [] {}, {}, {}}, &window);
    vo->resize(380, 700);
    vo->show();
    runReported(vo->openTts(), nullptr, "test");
    BottomSheet* chooser = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chooser = window.findChild<BottomSheet*>(QStringLiteral("ttsSourceChooser"))); }));
    auto* row = chooser->findChild<QPushButton*>(QStringLiteral("tts_System voices"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));
    QTest::mouseClick(row, Qt::LeftButton);
    TtsScreen* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window.findChild<TtsScreen*>()) && !page->isLoading(); }, 20000));
    QTest::keyClicks(page->textBox(), QStringLiteral("Good evening. The bridge opens on Monday."));
    ASSERT_TRUE(page->generateButton()->isEnabled());
    QTest::mouseClick(page->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return step.voiceOverPath.has_value(); }, 30000));
    const QString made = *step.voiceOverPath;
    EXPECT_TRUE(QFile::exists(made)) << made.toStdString();
    EXPECT_GT(QFileInfo(made).size(), 22050); // over half a second of speech
    delete vo;
}

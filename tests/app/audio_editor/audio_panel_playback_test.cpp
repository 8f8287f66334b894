// The audio panel's preview on real files, played through clicks on its Play button: a
// WAV from memory, a FLAC and a boosted voice-over from the copies decoded for them, each
// to its end with no sound server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QVBoxLayout>
#include <QToolButton>
#include <QWidget>

#include <nlohmann/json.hpp>

#include "app/models/step_data.h"
#include "app/models/template_model.h"
#include "app/services/playable_wav.h"
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"
#include "app/widgets/audio_editor_sheet/audio_editor_sheet.h"
#include "app/widgets/navigator.h"
#include "audio_fixtures.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"

namespace fx = audiofixtures;
using testsupport::waitUntil;

namespace {

// A step with an empty input list; the tests set the voice-over fields themselves. The same JSON
// is the step's source and, once parsed, its template.
StepData plainStep()
{
    const nlohmann::ordered_json body = {{"width", 1280}, {"height", 720}, {"isvideo", "false"}, {"input", nlohmann::ordered_json::array()}};
    const nlohmann::ordered_json source = {{"id", 1}, {"name", "T"}, {"json", body}};
    return StepData(source, TemplateModel::fromJson(source), QStringLiteral("1"));
}

// The search covers nested children and skips hidden buttons of the same name. It returns null
// while none is visible, so callers can poll it until the panel has built its controls.
QToolButton* visibleButton(QWidget* panel, const QString& name)
{
    for (QToolButton* b : panel->findChildren<QToolButton*>(name))
        if (b->isVisible())
            return b;
    return nullptr;
}

} // namespace

TEST(AudioPanelPlayback, ThePreviewPlaysEachKindOfFileToItsEnd)
{
    // Declared first and so destroyed last, after the windows whose panels use files below it.
    testsupport::IsolatedHome home;
    QDir().mkpath(home.path("media"));
    const QString wav = home.path("media/take.wav");
    const QString flac = home.path("media/voice.flac");
    ASSERT_TRUE(fx::expression(wav, "0.5*sin(2*PI*440*t)", 0.6));
    ASSERT_TRUE(fx::expression(flac, "0.5*sin(2*PI*330*t)", 0.6));
    struct Case {
        const char* name;
        QString file;
        double volume;
        bool copied; // plays from a decoded copy
    };
    // A WAV at level 1 can be played directly. The FLAC needs a copy because of its format, the
    // second WAV because of a level above 1.
    for (const Case& c : {Case{"a WAV at full level", wav, 1.0, false}, Case{"a FLAC", flac, 1.0, true},
                          Case{"a boosted WAV", wav, 1.9953, true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        StepData step = plainStep();
        step.voiceOverPath = c.file;
        step.voiceOverVolume = c.volume;
        // The window owns the panel through Qt's parent link, so nothing deletes it here. The
        // panel gets a pointer to the step, not a copy.
        auto* panel = new AudioEditPanel({QStringLiteral("vo"), &step, [] {}, {}, {}}, &window);
        panel->resize(380, 700);
        window.resize(380, 700);
        window.show();
        QToolButton* play = nullptr;
        // The condition also stores the button it finds, so play is set once the wait succeeds.
        // isVisible needs the window to be shown first.
        ASSERT_TRUE(waitUntil([&] { return (play = visibleButton(panel, QStringLiteral("mini_Play"))) != nullptr; }, 5000));
        QTest::mouseClick(play, Qt::LeftButton);
        // The long limit leaves time for decoding a copy before the sound starts.
        ASSERT_TRUE(waitUntil([&] { return panel->isPlaying(); }, 30000)) << "the preview never started";
        // Fatal, because the lines below dereference the path.
        ASSERT_TRUE(panel->playerPath());
        EXPECT_EQ(*panel->playerPath() != c.file, c.copied) << panel->playerPath()->toStdString();
        if (c.copied) {
            // The copy is looked up by a factor of 2.0 for a level above 1, so 1.9953 does not ask
            // for a copy at its own level.
            EXPECT_EQ(*panel->playerPath(), PlayableWav::copyPath(c.file, c.volume > 1 ? 2.0 : 1.0));
        }
        EXPECT_TRUE(waitUntil([&] { return !panel->isPlaying(); }, 10000)) << "the preview never ended";
        EXPECT_TRUE(waitUntil([&] { return visibleButton(panel, QStringLiteral("mini_Play")) != nullptr; }, 5000))
            << "the button did not go back to Play";
    }
}

TEST(AudioPanelPlayback, TrimOpensTheAudioEditorAsAPageOfTheEditorsNavigator)
{
    // The panel lies inside a page, as in the editor: its audio editor is a page of that
    // page's navigator, not a window of its own.
    testsupport::IsolatedHome home;
    QDir().mkpath(home.path("media"));
    const QString wav = home.path("media/take.wav");
    ASSERT_TRUE(fx::expression(wav, "0.5*sin(2*PI*440*t)", 1.0));
    QWidget window;
    auto* nav = new Navigator(&window);
    (new QVBoxLayout(&window))->addWidget(nav);
    // Created without a parent and handed to the navigator by the push below.
    auto* page = new QWidget;
    StepData step = plainStep();
    step.voiceOverPath = wav;
    auto* panel = new AudioEditPanel({QStringLiteral("vo"), &step, [] {}, {}, {}}, page);
    (new QVBoxLayout(page))->addWidget(panel);
    nav->push(page);
    window.resize(420, 760);
    window.show();
    QToolButton* trim = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (trim = visibleButton(panel, QStringLiteral("mini_Trim"))) != nullptr; }, 5000));
    QTest::mouseClick(trim, Qt::LeftButton);
    // The cast gives null for any other kind of page, so this waits until the page on top really
    // is the audio editor.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AudioEditorSheet*>(nav->currentPage()) != nullptr; }, 10000))
        << "the audio editor is the navigator's page";
    // An editor opened as a separate window would be listed among the application's top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<AudioEditorSheet*>(w) && w->isVisible()) << "no window of its own";
    // Escape goes to the editor page itself; the navigator must then show the very same page as
    // before.
    QTest::keyClick(nav->currentPage(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return nav->currentPage() == page; }, 10000));
    EXPECT_EQ(step.voiceOverPath, wav) << "leaving without Done changes nothing";
}

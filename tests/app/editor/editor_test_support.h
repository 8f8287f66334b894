/*
 * Gives the editor tests a window, a navigator and editor seams that answer from plain fixture
 * members. The seam lambdas read those members when they are called, so a test can change the
 * roles, the free space or the chosen media at any time and the next call sees the new value. The
 * auto-save timer is replaced by ManualDelay, whose callback runs when the test calls fire().
 * open() goes through a save and a load, so the editor works on a project read back from the
 * store. TearDown closes dialogs and pages first, then waits for pending file writes and only then
 * restores the seams.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <vector>
#include <memory>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_auto_save.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/widgets/navigator.h"
#include "app/widgets/graphics_check_service.h"
#include "app/services/project_service.h"
#include "app/services/user_roles.h"
#include "app/utils/atomic_json_file.h"
#include "support/demo_project.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

namespace editortest {

using testsupport::run;
using Json = nlohmann::ordered_json;

using testsupport::spin;
using testsupport::waitUntil;

// The auto-save delay, fired by the test instead of a clock.
class ManualDelay : public EditorDelay {
public:
    // Not an owner: the constructor sets it, and it can be null while older delays are still
    // alive.
    static inline ManualDelay* last = nullptr;
    static inline std::vector<ManualDelay*> all; // every delay alive, oldest first
    ManualDelay()
    {
        last = this;
        all.push_back(this);
    }
    ~ManualDelay() override
    {
        // Destroying an older delay leaves `last` alone. Destroying the newest makes it null and
        // does not fall back to the one before it.
        if (last == this)
            last = nullptr;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    // The live delay last started with `ms`, or null.
    static ManualDelay* startedWith(int ms)
    {
        // Searches newest first, so of two delays started with the same `ms` the one created later
        // wins. lastMs survives stop() and fire(), so the result may be inactive.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->lastMs == ms)
                return *it;
        return nullptr;
    }
    // A second start replaces the stored callback, so the earlier one never runs, as when a timer
    // is restarted.
    void start(int ms, std::function<void()> fire) override
    {
        ++starts;
        lastMs = ms;
        on = true;
        fire_ = std::move(fire);
    }
    void stop() override { on = false; }
    bool active() const override { return on; }
    void fire()
    {
        if (!on)
            return;
        // Cleared before the callback runs, so a callback that calls start() again leaves the
        // delay active.
        on = false;
        fire_();
    }
    int starts = 0;
    int lastMs = 0;
    bool on = false;

private:
    std::function<void()> fire_;
};

// The export key is written only to forbid export; with `canExport` true it is absent and
// UserRoles applies its own default.
inline UserRoles rolesOf(const std::string& type, bool canExport = true)
{
    Json user = {{"user_type", type}, {"role", "user"}};
    if (!canExport)
        user["can_export_video"] = false;
    return UserRoles(std::make_shared<const Json>(user));
}

// The open dialog of that object name, or null.
template <typename T = QDialog>
T* findDialog(const QString& objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            if (auto* d = qobject_cast<T*>(w))
                return d;
    return nullptr;
}

inline QPushButton* button(QWidget* in, const QString& text)
{
    // Qt button texts write a literal ampersand as "&&", so "Save && Close" is found by "Save &
    // Close". A single "&" that marks a shortcut is not removed.
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
            return b;
    return nullptr;
}

inline bool saveShot(QWidget* w, const QString& name)
{
    return testsupport::saveShot(w, QStringLiteral("editor_") + name);
}

// An isolated home, a window with a navigator, fake seams (no dialogs of the system, a
// manual auto-save delay, a reporter by default) and the media of the demo project.
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        EditorSeams::reset();
        EditorSeams& s = EditorSeams::current();
        s.makeDelay = []() -> std::unique_ptr<EditorDelay> { return std::make_unique<ManualDelay>(); };
        s.userRoles = [this] { return roles; };
        s.freeSpaceMB = [this] { return freeMB; };
        s.oldGpuNeedingSafeGraphics = [this]() -> QCoro::Task<std::optional<QString>> {
            auto copy = oldGpu; // co_return would move from the member
            co_return copy;
        };
        s.probeGraphics = [this]() -> QCoro::Task<std::optional<GraphicsCheckResult>> {
            auto copy = probe;
            co_return copy;
        };
        s.mediaDurationSec = [this](QString path) -> QCoro::Task<double> {
            // Counts calls, so a test can tell whether a duration was measured again. Only paths
            // ending in voice.wav get `voiceSec`; the rest last 3 seconds.
            ++durationProbes;
            co_return path.endsWith(QLatin1String("voice.wav")) ? voiceSec : 3.0;
        };
        s.chooseFolder = [this](QWidget*, const QString&) { return chosenFolder; };
        s.chooseMedia = [this](QWidget*, MissingMediaKind) { return chosenMedia; };
        s.canvasRetryMs = 0;
        s.nativeCanvas = false; // tests that want the native canvas register it and turn this on
        s.logoHintDelayMs = 0;
        // Counts each save that goes through the auto-save and still passes it on, so the file
        // really reaches the store.
        EditorAutoSave::setSaveFunction([this](const ProjectModel& p) {
            ++writes;
            return ProjectService::saveProject(p);
        });
        window.resize(1280, 800);
        nav = new Navigator(&window);
        nav->resize(window.size());
        home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        nav->push(home);
        window.show();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->done(0);
        // Depth 1 is the home page pushed in SetUp, which stays.
        while (nav->depth() > 1)
            nav->pop();
        spin(20);
        // Closing pages can queue writes. They have to finish while the isolated home still
        // exists, since it goes away with the fixture.
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; });
        EditorAutoSave::resetSaveFunction();
        EditorSeams::reset();
    }

    const testsupport::DemoMedia& media()
    {
        static testsupport::DemoMedia files;
        static bool made = false;
        // Made once per process and shared by the tests. `made` stays false when the files could
        // not be produced, so the next call tries again.
        if (!made) {
            static testsupport::TempDir dir;
            made = testsupport::makeDemoMedia(QString::fromStdString(dir.path().string()), &files);
        }
        return files;
    }

    ProjectModel demo(const QString& name = QStringLiteral("Council vote"))
    {
        return testsupport::demoProject(ProjectService::nextId(), name, media());
    }

    // Saves the project to the store, opens it from there in an editor and shows it.
    EditorScreen* open(const ProjectModel& project, bool liveFrame = false)
    {
        run(ProjectService::saveProject(project));
        auto loaded = run(ProjectService::loadProject(project.id));
        EXPECT_TRUE(loaded);
        auto* editor = new EditorScreen(std::move(*loaded), liveFrame);
        nav->push(editor);
        spin(30);
        return editor;
    }

    QString projectFile(const QString& id)
    {
        return run(ProjectService::projectsDir()) + QLatin1Char('/') + id + QStringLiteral("/project.json");
    }

    // Declared before `window`, so it is built first and destroyed last: the widgets go while the
    // isolated home is still in place.
    testsupport::IsolatedHome homeDir;
    QWidget window;
    Navigator* nav = nullptr;
    QWidget* home = nullptr;
    UserRoles roles = rolesOf("reporter");
    qint64 freeMB = 50000;
    std::optional<QString> oldGpu;
    std::optional<GraphicsCheckResult> probe;
    double voiceSec = 4.0;
    int durationProbes = 0;
    int writes = 0;
    QString chosenFolder;
    QString chosenMedia;
};

} // namespace editortest

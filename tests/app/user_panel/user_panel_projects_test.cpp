// Export and import of all projects from the account menu, against the real backup
// service on this test's own data root.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "app/models/project_model.h"
#include "app/screens/project_list_page.h"
#include "app/screens/user_panel/busy_dialog.h"
#include "app/screens/user_panel/user_panel_actions.h"
#include "app/services/project_export_service.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/notice.h"
#include "user_panel_support.h"

using namespace userpanel;

namespace {

// Runs the panel's export and import actions with the file pickers replaced by hooks, so that no
// native dialog opens. Each test starts with two saved projects, and the expected totals build on
// that number. The hooks must be in place before an action starts, and they stay until others
// replace them. Results are read from the notice shown on the panel, from the files on disk and
// from the stored projects.
class UserPanelProjects : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        signIn(panelUser("user"));
        for (const char* name : {"Flood report", "Budget day"}) {
            const QDateTime now = QDateTime::currentDateTime();
            // Each save finishes before the loop goes on, so the next id is drawn when the earlier
            // project is already stored.
            run(ProjectService::saveProject(ProjectModel(ProjectService::nextId(), QString::fromUtf8(name), now, now, {}, 45, true)));
        }
        panel = openPanel();
        userDir = home.path("user");
        QDir().mkpath(userDir);
    }

    // Gives an empty text when no notice is shown, so a missing notice fails the comparison
    // instead of crashing the test.
    QString noticeText() const
    {
        Notice* notice = Notice::current(panel);
        return notice ? notice->text() : QString();
    }
    bool noticeIsGreen() const
    {
        Notice* notice = Notice::current(panel);
        return notice && notice->isSuccess();
    }

    // Runs the export with the save dialog answering `target`; gives the package the
    // service wrote.
    QString exportTo(const QString& target)
    {
        QString proposed;
        // The hook fills a local of this function by reference, so it is valid only during this
        // export. A later export needs hooks of its own.
        PanelFileDialogs::setHooksForTesting(nullptr, [&](QWidget*, const QString& title, const QString& name) {
            EXPECT_EQ(title, "Save Projects Backup");
            proposed = name;
            return target;
        });
        run(panel->actions().exportProjects());
        // The service keeps its package in the exports folder under the name it proposes to the
        // dialog, so that name leads to the original behind the user's copy.
        const QString package = AppDirs::files() + QStringLiteral("/exports/") + proposed;
        EXPECT_TRUE(proposed.startsWith("tke_backup__") && proposed.endsWith(".ntd")) << proposed.toStdString();
        return package;
    }

    void importFrom(const QString& path)
    {
        PanelFileDialogs::setHooksForTesting([path](QWidget*) { return path; }, nullptr);
        run(panel->actions().importProject());
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        // An unreadable file gives empty bytes, so two missing files would compare as equal. A
        // comparison therefore needs a separate check that the file exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    UserPanelScreen* panel = nullptr;
    QString userDir;
};

} // namespace

TEST_F(UserPanelProjects, ExportedPackageImportsUnderAnyCaseOfItsSuffix)
{
    // The target has no suffix, so the export has to append one: "backup" becomes "backup.ntd".
    const QString package = exportTo(userDir + "/backup");
    const QString saved = userDir + "/backup.ntd";
    ASSERT_TRUE(QFileInfo::exists(saved)) << noticeText().toStdString();
    EXPECT_EQ(bytesOf(saved), bytesOf(package)) << "the copy is the package, byte for byte";
    EXPECT_EQ(noticeText(), "Projects saved to " + saved);
    EXPECT_TRUE(noticeIsGreen());
    EXPECT_EQ(QDir(userDir).entryList(QDir::Files), QStringList{"backup.ntd"}) << "no temporary file left";

    const QString renamed = userDir + "/X.NTD";
    // The upper-case suffix checks that the import compares suffixes without regard to case.
    ASSERT_TRUE(QFile::rename(saved, renamed));
    const int keyBefore = panel->projectsKey();
    importFrom(renamed);
    EXPECT_EQ(noticeText(), "Imported 2 projects successfully");
    EXPECT_TRUE(noticeIsGreen());
    EXPECT_EQ(panel->currentTab(), UserPanelScreen::projects);
    // The key goes up by exactly one for an import that brought in two projects: it counts
    // imports, not projects.
    EXPECT_EQ(panel->projectsKey(), keyBefore + 1);
    EXPECT_TRUE(qobject_cast<ProjectListPage*>(panel->mainPage()));
    const auto all = run(ProjectService::loadAllProjects());
    // The two originals stay and two copies join them, which makes 4; the copies are told apart by
    // the ending of their names.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const ProjectModel& p) { return p.name.endsWith(" (Imported)"); }), 2);
    EXPECT_TRUE(waitUntilSettled([this] { return panel->findChildren<BusyDialog*>().isEmpty(); })) << "the progress dialog is gone";
}

// A backup whose project names a file of this machine outside the package: the file
// path is left out, and the user reads that under the import's sentence.
TEST_F(UserPanelProjects, AnImportThatLeftOutAPathSaysSoUnderItsSentence)
{
    // The file really exists, so the path is left out because of where it leads and not because
    // nothing is there.
    const QString outsider = userDir + "/elsewhere/music.mp3";
    ASSERT_TRUE(QDir().mkpath(userDir + "/elsewhere"));
    QFile file(outsider);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID3 music");
    file.close();
    const QDateTime now = QDateTime::currentDateTime();
    // This project is never saved; it only supplies valid JSON, so the path added below is the one
    // unusual thing in the package.
    nlohmann::ordered_json doc = ProjectModel(ProjectService::nextId(), QStringLiteral("Crafted"), now, now, {}, 45, true).toJson();
    doc["frameExportPath"] = outsider.toStdString();
    const nlohmann::ordered_json package = {{"version", 1}, {"projects", {{{"project", doc}, {"files", nlohmann::ordered_json::object()}}}}};
    QFile crafted(userDir + "/crafted.ntd");
    ASSERT_TRUE(crafted.open(QIODevice::WriteOnly));
    // Encoded by the service with its default key, so the import can read the package and gets as
    // far as judging the path.
    crafted.write(ProjectExportService::encodePackage(package, ProjectExportService::defaultKey()));
    crafted.close();

    importFrom(crafted.fileName());
    // The second line names only the file, not its folder.
    EXPECT_EQ(noticeText(), "Imported 1 project successfully\nLeft out 1 file path that led outside the backup: music.mp3");
    const auto all = run(ProjectService::loadAllProjects());
    const auto imported = std::find_if(all.begin(), all.end(), [](const ProjectModel& p) { return p.name == "Crafted (Imported)"; });
    ASSERT_NE(imported, all.end());
    // Only the path is dropped; the project itself is still imported.
    EXPECT_FALSE(imported->frameExportPath.has_value());
}

TEST_F(UserPanelProjects, CancellingTheImportDialogLeavesNoProject)
{
    exportTo(userDir + "/backup.ntd");
    // The export has a progress dialog too. It must be gone first, or the search below could find
    // that one instead of the import's.
    ASSERT_TRUE(waitUntilSettled([this] { return panel->findChildren<BusyDialog*>().isEmpty(); }));
    PanelFileDialogs::setHooksForTesting([this](QWidget*) { return userDir + "/backup.ntd"; }, nullptr);
    // Not passed to run() yet: the import has already begun when the call returns, so its dialog
    // can be found and cancelled midway.
    auto importing = panel->actions().importProject();
    BusyDialog* busy = panel->findChild<BusyDialog*>();
    ASSERT_TRUE(busy);
    auto* cancel = busy->findChild<QPushButton*>("busyDialogCancel");
    ASSERT_TRUE(cancel);
    cancel->click();
    // The button goes dead at once, so a second press cannot reach an import that is already
    // stopping.
    EXPECT_FALSE(cancel->isEnabled());
    run(std::move(importing));
    EXPECT_EQ(noticeText(), "The import was cancelled; nothing was imported.");
    EXPECT_EQ(run(ProjectService::loadAllProjects()).size(), 2u);
    EXPECT_TRUE(waitUntilSettled([this] { return panel->findChildren<BusyDialog*>().isEmpty(); }));
}

TEST_F(UserPanelProjects, ExportingOverAnOlderFileReplacesItWhole)
{
    QFile older(userDir + "/old.ntd");
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write(QByteArray(200000, 'x'));
    older.close();
    const QString package = exportTo(userDir + "/old.NTD");
    // A typed ".NTD" already is the suffix: nothing appended.
    EXPECT_TRUE(QFileInfo::exists(userDir + "/old.NTD"));
    // Comparing the whole contents catches missing bytes as well as surplus ones.
    EXPECT_EQ(bytesOf(userDir + "/old.NTD"), bytesOf(package));
}

TEST_F(UserPanelProjects, ATargetThatCannotBeWrittenLeavesEverythingAsItWas)
{
    QFile blocker(userDir + "/plain");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    // "plain" is a file, so nothing can be created below it. This makes the write fail without
    // relying on folder permissions.
    exportTo(userDir + "/plain/backup");
    ASSERT_TRUE(Notice::current(panel));
    EXPECT_TRUE(Notice::current(panel)->isError());
    EXPECT_FALSE(noticeText().startsWith("Projects saved")) << noticeText().toStdString();
    // Folders are listed as well as files, so neither a temporary file nor a newly made folder
    // would go unnoticed.
    EXPECT_EQ(QDir(userDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"plain"});
    EXPECT_EQ(bytesOf(userDir + "/plain"), "not a folder");
}

TEST_F(UserPanelProjects, AFileThatIsNoPackageIsRefusedBeforeAnyProgress)
{
    // No such file is created here: the name alone is enough for the refusal, and no progress
    // dialog appears.
    importFrom(userDir + "/holiday.zip");
    EXPECT_EQ(noticeText(), "Please select a .ntd project file");
    EXPECT_TRUE(Notice::current(panel)->isError());
    EXPECT_TRUE(panel->findChildren<BusyDialog*>().isEmpty());

    // A cancelled picker does nothing at all.
    delete Notice::current(panel);
    importFrom(QString());
    EXPECT_EQ(Notice::current(panel), nullptr);
}

TEST_F(UserPanelProjects, ADamagedPackageShowsTheRefusal)
{
    QFile damaged(userDir + "/broken.ntd");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The name has the right suffix, so the file passes the check on names and is refused for its
    // contents: 8 leading characters and 300 equal bytes.
    damaged.write(QByteArray("TWKKPRO1") + QByteArray(300, '\x5a'));
    damaged.close();
    const int keyBefore = panel->projectsKey();
    importFrom(damaged.fileName());
    EXPECT_EQ(noticeText(), "Corrupted project file");
    EXPECT_TRUE(Notice::current(panel)->isError());
    // An unchanged key shows that a failed import does not touch the panel's project list.
    EXPECT_EQ(panel->projectsKey(), keyBefore);
    EXPECT_EQ(run(ProjectService::loadAllProjects()).size(), 2u);
}

TEST_F(UserPanelProjects, NothingToExportIsSaidPlainly)
{
    // The list is loaded once before the first deletion, so removing projects does not disturb the
    // loop.
    for (const ProjectModel& p : run(ProjectService::loadAllProjects()))
        run(ProjectService::deleteProject(p.id));
    bool asked = false;
    // Records only that it was called; an empty store has to end the export before any target is
    // asked for.
    PanelFileDialogs::setHooksForTesting(nullptr, [&](QWidget*, const QString&, const QString&) {
        asked = true;
        return QString();
    });
    run(panel->actions().exportProjects());
    EXPECT_EQ(noticeText(), "No projects to export");
    EXPECT_FALSE(asked) << "no save dialog without a package";
}

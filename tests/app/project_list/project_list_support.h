/*
 * Supplies in-memory projects, a stored live project, a real window and dialog drivers to tests of
 * the projects page. The `list...` helpers turn small JSON maps into steps, projects and media
 * without touching the disk, while `storeLive` and the fixture's `save` go through the real
 * services. The fixture resets the services before the first path is asked for, and its `openPage`
 * returns only after the page has reported a load. Dialog answers follow a fixed order: the task
 * is started, `waitForDialog` finds its box, `clickButton` answers it, and only then is the task
 * run to its end.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <string>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/models/project_model.h"
#include "app/widgets/navigator.h"
#include "app/screens/project_list_page.h"
#include "app/services/asset_cache_service.h"
#include "app/services/live/live_project_service.h"
#include "app/services/project_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/notice.h"
#include "app/widgets/swipe_card.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

namespace projectlist {

using Json = nlohmann::ordered_json;
using testsupport::run;
using testsupport::waitUntil;

// A template source map with the given inputs ("video", "textinput", "sticker") and an
// optional thumbnail path.
inline Json listTemplate(const std::vector<std::string>& inputs, const std::string& img = "",
                         const std::string& base = "http://127.0.0.1:1/")
{
    // The type doubles as the name, so {"video", "video"} gives two boxes that differ only by
    // position.
    Json boxes = Json::array();
    for (const std::string& type : inputs)
        boxes.push_back(Json{{"type", type}, {"name", type}});
    Json body = {{"width", 1280}, {"height", 720}, {"input", boxes}};
    // Without a thumbnail the key is left out altogether, rather than stored as an empty text.
    if (!img.empty())
        body["img"] = img;
    return Json{{"id", "t1"}, {"name", "Template"}, {"base_url", base}, {"json", body}};
}

// One map serves both as the kept source and as the input of the parsed template, so the two
// cannot disagree.
inline StepData listStep(const Json& source)
{
    return StepData(source, TemplateModel::fromJson(source), QStringLiteral("t1"));
}

// A project whose steps use the given templates, edited `ageSecs` seconds ago.
inline ProjectModel listProject(const QString& id, const QString& name, std::vector<Json> steps, qint64 ageSecs = 0)
{
    std::vector<StepData> built;
    for (const Json& s : steps)
        built.push_back(listStep(s));
    // Creation and change get the same moment; a negative age puts both in the future.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSecs);
    return ProjectModel(id, name, when, when, std::move(built), 45, true);
}

// The id is "m_" plus the text after the last slash: "/a.mp4" becomes "m_a.mp4". Files of the same
// name in different folders therefore share an id.
inline VideoFileItem listMedia(const QString& path)
{
    VideoFileItem item;
    item.id = QStringLiteral("m_") + path.section(QLatin1Char('/'), -1);
    item.path = path;
    return item;
}

// The service creates the project, so the id and file are its own; the book holds just `landscape`
// scenes, none for 0.
inline LiveProject storeLive(const QString& name, int landscape, qint64 ageSecs = 0)
{
    Json scenes = Json::array();
    for (int i = 0; i < landscape; ++i)
        scenes.push_back(Json{{"name", "scene"}});
    const QString book = QString::fromStdString(Json{{"landscape", {{"scenes", scenes}}}}.dump());
    LiveProject p = run(LiveProjectService::create(name, book));
    // An age is set by writing the document again, directly to its file, with the time moved back.
    // The returned project carries that same time.
    if (ageSecs) {
        p.modifiedAt = QDateTime::currentDateTime().addSecs(-ageSecs);
        EXPECT_TRUE(run(AtomicJsonFile::write(LiveProjectService::folder() + "/" + p.id + ".json", p.toJson())));
    }
    return p;
}

// A square of one colour with a white band over rows 60 to 73, encoded in memory.
inline std::string listThumbPng(QColor colour)
{
    QImage img(96, 96, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.fillRect(0, 60, 96, 14, Qt::white);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The visible top-level dialog of a type (and object name when given), waited for.
template <typename T = QDialog>
T* waitForDialog(const QString& objectName = QString())
{
    // Stays null when the wait runs out, so callers must test the result.
    T* found = nullptr;
    waitUntil(
        [&] {
            // A closed dialog can remain among the top-level widgets until it is deleted, hence
            // the visibility test. The first match wins.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<T*>(w); d && d->isVisible() &&
                                                   (objectName.isEmpty() || d->objectName() == objectName)) {
                    found = d;
                    return true;
                }
            return false;
        },
        10000);
    return found;
}

// Looks once and does not wait; a dialog that opens from a later event is not seen.
inline bool anyDialogShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible())
            return true;
    return false;
}

// The text must match exactly, and hidden buttons are passed over.
inline void clickButton(QWidget* parent, const QString& text)
{
    for (QAbstractButton* b : parent->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible()) {
            // Return straight after the click: it may close the dialog and leave the remaining
            // pointers of the list dangling.
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Answers the confirmation that `task` raises and runs the task to its end; the
// question's text.
inline QString confirm(QCoro::Task<void> task, bool yes)
{
    // The text is read before the click, while the box surely exists. The task can end only after
    // the answer, so running it first would block; with no box the failure is recorded and the
    // text stays empty.
    QString text;
    if (QMessageBox* box = waitForDialog<QMessageBox>(QStringLiteral("confirmDialog"))) {
        text = box->informativeText();
        clickButton(box, yes ? QStringLiteral("Delete") : QStringLiteral("Cancel"));
    } else {
        ADD_FAILURE() << "no confirmation";
    }
    run(std::move(task));
    return text;
}

// Takes away this thread's power to write past file permissions (what root has), so a
// read-only folder refuses changes as it does for every other user; restored after.
class WithoutPermissionOverride {
public:
    // Only the effective set is lowered. The permitted set keeps the bits, which is what lets the
    // destructor raise them again without extra rights.
    WithoutPermissionOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        // Version 3 of the interface spreads the capabilities over two 32-bit words, so both
        // arrays need two elements.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // The quotient picks the word and the remainder the bit: CAP_FOWNER is 3, so bit 3 of word
        // 0 is cleared.
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverride()
    {
        // Capabilities belong to a thread, so the object must be destroyed on the thread that made
        // it.
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// A fresh home and a window with a navigator whose first page is a plain label.
class ProjectListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        AssetCacheService::resetForTesting();
        store = run(ProjectService::projectsDir());
        window.resize(1000, 760);
        window.setAutoFillBackground(true);
        window.setPalette(AppTheme::current().palette);
        window.setStyleSheet(AppTheme::current().styleSheet);
        // The window is the parent and deletes the navigator; `nav` is only a borrowed pointer.
        nav = new Navigator(&window);
        nav->resize(window.size());
        nav->push(new QLabel(QStringLiteral("opener")));
        window.show();
    }
    void TearDown() override
    {
        // `home` is destroyed after this, so queued writes have to finish first.
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; });
    }

    void save(const ProjectModel& p) { run(ProjectService::saveProject(p)); }

    // Pushes a page and waits for its first load.
    ProjectListPage* openPage()
    {
        auto* page = new ProjectListPage;
        int loads = 0;
        // Connected before the push, so a load that ends during the push is counted too.
        QObject::connect(page, &ProjectListPage::loaded, page, [&loads] { ++loads; });
        nav->push(page);
        EXPECT_TRUE(waitUntil([&] { return loads > 0; }));
        // The slot refers to the local `loads`, which dies on return, so a later reload must not
        // reach it. This drops every receiver of the signal; tests connect their own afterwards.
        QObject::disconnect(page, &ProjectListPage::loaded, nullptr, nullptr);
        return page;
    }
    // Runs a reload of the page to its end.
    static void reload(ProjectListPage* page) { run(page->loadProjects()); }

    // An empty text means either no notice or a notice without text.
    static QString noticeText(QWidget* page)
    {
        Notice* n = Notice::current(page);
        return n ? n->text() : QString();
    }

    // Declared first and so destroyed last, after the window and its pages.
    testsupport::IsolatedHome home;
    QString store;
    QWidget window;
    Navigator* nav = nullptr;
};

} // namespace projectlist

/*
 * Turns a chosen template or a blank size into a source map and either hands it back as the page's
 * result or creates a project from it and opens the editor. Pick mode branches off right after the
 * conversion, before any advertisement, download or project. The steps are coroutines, so the page
 * is held in a QPointer and checked again after waits, as the user may have left it meanwhile.
 * Pages opened from a picker pass their result down the navigator's stack through openAndForward.
 */
#include "app/screens/template_use.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/models/project_type_config.h"
#include "app/services/ad_service.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/widgets/navigator.h"
#include "app/services/favourite_service.h"
#include "app/services/network_error_handler.h"
#include "app/models/browse_records.h"
#include "app/services/project_service.h"
#include "app/services/template_converter.h"
#include "app/widgets/gfx_download_step.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"

namespace TemplateUse {

namespace {
// A centred spinner over the whole window that outside taps do not close.
QWidget* showProgress(QWidget* screen)
{
    // Parented to the window and not to the page, so it lies over everything in it and takes the
    // clicks. The window may delete it first, which is why the caller keeps a QPointer.
    QWidget* window = screen->window();
    auto* veil = new QWidget(window);
    veil->setObjectName(QStringLiteral("templateUseProgress"));
    veil->setAttribute(Qt::WA_StyledBackground);
    veil->setStyleSheet(QStringLiteral("#templateUseProgress { background: rgba(0, 0, 0, 90); }"));
    veil->setGeometry(window->rect());
    auto* layout = new QVBoxLayout(veil);
    layout->addWidget(new Spinner(36, 3, veil), 0, Qt::AlignCenter);
    veil->show();
    veil->raise();
    return veil;
}

// With pages A, B and C on the stack, pushOnTop gives A, B, C, editor, while the other policy
// gives A, editor. The navigator is fetched first because popping may remove the page it was found
// through.
void openEditor(QWidget* screen, ProjectModel project, const TemplateUsePolicy& policy)
{
    Navigator* nav = Navigator::of(screen);
    if (!nav)
        return;
    auto* editor = new EditorScreen(std::move(project));
    if (policy.open == TemplateUsePolicy::OpenEditor::pushOnTop) {
        nav->push(editor);
        return;
    }
    QWidget* first = nav->pages().front();
    nav->popUntil([first](QWidget* page) { return page == first; });
    nav->push(editor);
}

// The arguments come by value, so they live in the coroutine's frame across the wait. Each way out
// removes the veil, and deleting a null pointer is harmless when there is none.
QCoro::Task<void> createAndOpen(QPointer<QWidget> screen, Json source, TemplateUsePolicy policy)
{
    QPointer<QWidget> progress = policy.progressDialog ? showProgress(screen) : nullptr;
    try {
        auto task = ProjectService::createProject(source);
        ProjectModel project = co_await std::move(task);
        // The project has been created by now; if the user has left the page, only the opening is
        // dropped.
        if (!screen || !Navigator::isShown(screen)) {
            delete progress.data();
            co_return;
        }
        delete progress.data();
        openEditor(screen, std::move(project), policy);
    } catch (const std::exception& e) {
        delete progress.data();
        if (screen && Navigator::isShown(screen))
            Notice::show(screen, NetworkErrorHandler::friendly(e));
    }
}

// The result is the JSON text as UTF-8 bytes in a QVariant. Without a navigator nothing happens.
void closeWith(QWidget* screen, const Json& source)
{
    if (Navigator* nav = Navigator::of(screen))
        nav->popWithResult(screen, QVariant(QByteArray::fromStdString(source.dump())));
}
} // namespace

// Runs the advertisement, the graphics download and the project creation in this order, each only
// if the one before let it go on. A null record is converted as an empty object.
QCoro::Task<void> useTemplate(QWidget* screenWidget, TemplateRecord record, TemplateUsePolicy policy)
{
    // A page inside a tab or a wrapper acts for the stack page that holds it.
    QPointer<QWidget> screen(Navigator::pageOf(screenWidget));
    const Json source = TemplateConverter::serverToSource(record ? *record : Json::object());
    if (policy.pickMode) {
        closeWith(screen, source);
        co_return;
    }
    // A rewarded advertisement would stand before the template opens; true lets it open.
    if (AdService::instance().shouldShowAds()) {
        auto rewarded = AdService::instance().showRewarded();
        if (!co_await std::move(rewarded) || !screen)
            co_return;
    }
    auto gfx = downloadTemplateGfx(screen, source);
    const std::optional<QString> path = co_await std::move(gfx);
    // An empty optional ends the use here; the path itself is not needed further on.
    if (!screen || !Navigator::isShown(screen) || !path)
        co_return;
    auto create = createAndOpen(screen, source, policy);
    co_await std::move(create);
}

// Opens the child and waits until it closes. In pick mode a valid result closes this page with the
// same value, so in a chain of pages opened this way one choice closes them one after another.
QCoro::Task<void> openAndForward(QWidget* screenWidget, QWidget* child, bool pickMode)
{
    QPointer<QWidget> screen(Navigator::pageOf(screenWidget));
    Navigator* nav = Navigator::of(screen);
    if (!nav) {
        // The child was never handed to a navigator, so it has to be freed here.
        delete child;
        co_return;
    }
    auto opened = nav->pushForResult(child);
    const QVariant result = co_await std::move(opened);
    if (!pickMode || !result.isValid() || !screen || !Navigator::isShown(screen))
        co_return;
    // Looked up again, since the pointer from before the wait may be out of date.
    if (Navigator* still = Navigator::of(screen))
        still->popWithResult(screen, result);
}

void toggleFavourite(QWidget* screenWidget, TemplateRecord record, std::function<void(const QString&, bool)> done)
{
    // The lambda captures nothing and takes its values as parameters: these are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first wait.
    // The dropped task keeps running, as QCoro tasks do.
    [](QPointer<QWidget> screen, TemplateRecord r, std::function<void(const QString&, bool)> then) -> QCoro::Task<void> {
        bool now = false;
        try {
            auto task = FavouriteService::toggle(r);
            now = co_await std::move(task);
        } catch (const std::exception&) {
            co_return; // the heart stays as it was
        }
        // The callback usually touches the page's widgets, so it runs only while the page holding
        // them is shown.
        if (Navigator::holderShown(screen))
            then(BrowseRecords::text(*r, "id"), now);
    }(QPointer<QWidget>(screenWidget), std::move(record), std::move(done));
}

// The size is a reference and is read only before the first wait. A blank start has no
// advertisement or download step.
QCoro::Task<void> startBlank(QWidget* screenWidget, const ProjectTypeConfig& size, TemplateUsePolicy policy)
{
    QPointer<QWidget> screen(Navigator::pageOf(screenWidget));
    const Json source = TemplateConverter::blankSource(size);
    if (policy.pickMode) {
        closeWith(screen, source);
        co_return;
    }
    auto create = createAndOpen(screen, source, policy);
    co_await std::move(create);
}

} // namespace TemplateUse

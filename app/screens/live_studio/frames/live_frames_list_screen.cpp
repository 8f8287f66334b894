#include "app/screens/live_studio/frames/live_frames_list_screen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <exception>

#include "app/config/zq_colors.h"
#include "app/services/live/blank_frame_store.h"
#include "app/services/project_service.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/load_states.h"

namespace {

LiveFramesListScreen::Loader& framesListLoaderOverride()
{
    static LiveFramesListScreen::Loader loader;
    return loader;
}

QCoro::Task<LiveFramesListScreen::Listing> framesListRead(bool portrait)
{
    LiveFramesListScreen::Listing listing;
    auto projects = ProjectService::loadAllProjects();
    std::vector<ProjectModel> all = co_await std::move(projects);
    for (ProjectModel& project : all)
        if (project.liveFrame)
            listing.frames.push_back(std::move(project));
    auto blanks = BlankFrameStore::load(portrait);
    listing.blanks = co_await std::move(blanks);
    co_return listing;
}

} // namespace

void LiveFramesListScreen::setLoaderForTesting(Loader loader) { framesListLoaderOverride() = std::move(loader); }

LiveFramesListScreen::LiveFramesListScreen(ProjectTypeConfig projectType, QWidget* parent)
    : QWidget(parent), projectType_(projectType)
{
    setObjectName(QStringLiteral("liveFramesList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    faces_ = new LoadStates(new ZqEmpty(ZqIcon::Glyph::layers, QStringLiteral("No frames yet")),
                            QStringLiteral("Your frames could not be read. Close this page and open it again."), this);
    column->addWidget(faces_);
}

QString LiveFramesListScreen::shownState() const { return faces_->shown(); }

void LiveFramesListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started_)
        return;
    started_ = true;
    // Not awaited: the page shows its loading state meanwhile.
    _reload();
}

QCoro::Task<void> LiveFramesListScreen::_reload()
{
    QPointer<LiveFramesListScreen> self(this);
    const Loader& loader = framesListLoaderOverride();
    std::optional<Listing> read;
    try {
        if (loader) {
            auto reading = loader(portrait());
            read = co_await std::move(reading);
        } else {
            auto reading = framesListRead(portrait());
            read = co_await std::move(reading);
        }
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The frames list could not be read: %1")
                                                    .arg(QString::fromUtf8(e.what())));
    } catch (...) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The frames list could not be read."));
    }
    if (!self)
        co_return;
    loading_ = false;
    loadFailed_ = !read;
    if (read) {
        frames_ = std::move(read->frames);
        blanks_ = std::move(read->blanks);
    }
    showListing();
}

void LiveFramesListScreen::showListing()
{
    if (loadFailed_) {
        faces_->showError();
        return;
    }
    if (frames_.empty() && blanks_.isEmpty()) {
        faces_->showEmpty();
        return;
    }
    QVBoxLayout* rows = faces_->showList();
    const ZqColors& c = ZqColors::of(this);
    const auto row = [&](const QString& text) {
        auto* label = new QLabel;
        label->setText(text);
        ZqText::label(c).applyTo(label);
        rows->addWidget(label);
    };
    for (const ProjectModel& frame : frames_)
        row(frame.name);
    for (const BlankFrame& blank : blanks_)
        row(blank.name);
    rows->addStretch(1);
}

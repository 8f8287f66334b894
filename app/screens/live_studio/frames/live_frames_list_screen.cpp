/*
 * Lists the saved frame projects and blank frames of one canvas shape and closes with at most one
 * JSON result. The first show starts a reload, which reads both stores, filters and sorts the
 * projects and rebuilds the tiles; after that an action either refreshes the list or calls finish.
 * Actions are coroutines, and those that touch the page after a wait hold a QPointer to it,
 * because it may be gone by then. The editor hands its result back through the shared
 * LiveFrameSession. Function members such as confirmDelete, sheet and editor, when set, take the
 * place of the real dialogs and pages.
 */
#include "app/screens/live_studio/frames/live_frames_list_screen.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>

#include "app/config/zq_colors.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/live_studio/frames/frame_player_dialog.h"
#include "app/screens/live_studio/frames/server_template_frame.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/services/live/blank_frame_store.h"
#include "app/services/live/live_frame_session.h"
#include "app/services/live/live_frame_store.h"
#include "app/services/project_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/load_states.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"

namespace {
namespace frames_list_parts {

constexpr int kMessageMs = 4000;
constexpr quint32 kDestructive = 0xFFE53935;

LiveFramesListScreen::Loader& loaderOverride()
{
    // One override shared by all pages of this kind; while it is empty, _reload reads the real
    // stores.
    static LiveFramesListScreen::Loader loader;
    return loader;
}

QCoro::Task<LiveFramesListScreen::Listing> readListing(bool portrait)
{
    LiveFramesListScreen::Listing listing;
    auto projects = ProjectService::loadAllProjects();
    std::vector<ProjectModel> all = co_await std::move(projects);
    // Keeps projects marked as live frames whatever their shape, which _reload checks later. The
    // blank store is given the orientation itself.
    for (ProjectModel& project : all)
        if (project.liveFrame)
            listing.frames.push_back(std::move(project));
    auto blanks = BlankFrameStore::load(portrait);
    listing.blanks = co_await std::move(blanks);
    co_return listing;
}

QToolButton* iconAction(const ZqIcon& icon, const QString& tip, bool enabled, const ZqColors& c)
{
    auto* button = new QToolButton;
    // The dimmed look is baked into the icon's colour, so enabling such a button later would also
    // need a new icon.
    button->setIcon(icon.toIcon(18, ZqText::color(c.text, enabled ? 1.0 : 0.35)));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* tileFrame(const ZqColors& c)
{
    auto* tile = new QFrame;
    tile->setObjectName(QStringLiteral("frameTile"));
    // The rule names the object, so the border and background do not spread to the labels and
    // buttons inside the tile.
    tile->setStyleSheet(QStringLiteral("QFrame#frameTile{background:%1;border:1px solid %2;border-radius:10px;}")
                            .arg(ZqText::color(c.panelHi).name(QColor::HexArgb), ZqText::color(c.border).name(QColor::HexArgb)));
    return tile;
}

QLabel* badge(const ZqIcon& icon, const ZqColors& c)
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("frameBadge"));
    label->setFixedSize(44, 44);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(icon.toIcon(22, ZqText::color(c.accent)).pixmap(22, 22));
    label->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(ZqText::color(c.well).name(QColor::HexArgb)));
    return label;
}

QString canonical(const QString& path)
{
    // Resolves links and ".." parts. The result is empty when the file does not exist, and callers
    // must treat that as no match.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QString() : c;
}

QCoro::Task<std::optional<QString>> choiceSheet(QWidget* at, QString title, QList<LiveFramesListScreen::Choice> choices)
{
    // The title and choices are taken by value because a coroutine keeps its own copies across a
    // wait, while a reference could outlive what it points to.
    auto* dialog = new LiveDialog(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const LiveFramesListScreen::Choice& choice : choices) {
        auto* button = new QPushButton(choice.title + QLatin1Char('\n') + choice.subtitle);
        button->setObjectName(QStringLiteral("sheetChoice_") + choice.answer);
        button->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px 12px;}"));
        button->setCursor(Qt::PointingHandCursor);
        // Copied for the click handler, which runs long after this loop's `choice` has gone out of
        // scope.
        const QString answer = choice.answer;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, answer] { dialog->close(answer); });
        column->addWidget(button);
    }
    dialog->setContent(content);
    dialog->setActions({LiveDialog::quietAction(QStringLiteral("Cancel"), [dialog] { dialog->close(std::nullopt); })});
    auto running = LiveDialog::run(at, dialog);
    const std::optional<QVariant> answer = co_await std::move(running);
    // Cancel, or a result that is not a string, comes out as nullopt, so callers have one check
    // for "nothing chosen".
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace frames_list_parts
} // namespace

namespace flp = frames_list_parts;

// Passing an empty loader brings back the real reading.
void LiveFramesListScreen::setLoaderForTesting(Loader loader) { flp::loaderOverride() = std::move(loader); }

LiveFramesListScreen::LiveFramesListScreen(ProjectTypeConfig projectType, QWidget* parent)
    : QWidget(parent), projectType_(projectType)
{
    setObjectName(QStringLiteral("liveFramesList"));
    const ZqColors& c = ZqColors::of(this);
    // A subclass of plain QWidget does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#liveFramesList{background:%1;}").arg(ZqText::color(c.bg).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar());
    faces_ = new LoadStates(_emptyState(), tr("Your frames could not be read. Close this page and open it again."), this);
    column->addWidget(faces_, 1);
    // Not added to the column: the button floats over the list, and resizeEvent keeps it in its
    // corner.
    newFrame_ = new QPushButton(ZqIcon(ZqIcon::Glyph::add).toIcon(18, ZqText::color(c.onAccent)), tr("New frame"), this);
    newFrame_->setObjectName(QStringLiteral("framesNewFrame"));
    newFrame_->setCursor(Qt::PointingHandCursor);
    newFrame_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:22px;"
                                            "padding:10px 18px;font-weight:600;}")
                                 .arg(ZqText::color(c.accent).name(), ZqText::color(c.onAccent).name()));
    newFrame_->adjustSize();
    connect(newFrame_, &QPushButton::clicked, this, [this] {
        // A QCoro task starts at once and runs on after its handle is dropped, so the click
        // returns while the choice is still open. The other click handlers here rely on the same.
        auto opening = _newFrame();
        Q_UNUSED(opening);
    });
}

QWidget* LiveFramesListScreen::titleBar()
{
    const ZqColors& c = ZqColors::of(this);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("framesTitleBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("framesBack"));
    back->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(18, ZqText::color(c.text)));
    back->setToolTip(tr("Back"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    row->addWidget(back);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("framesTitle"));
    ZqText::title(c).applyTo(title_);
    title_->setText(titleText());
    row->addWidget(title_, 1);
    deleteAll_ = new QPushButton(tr("Delete all"));
    deleteAll_->setObjectName(QStringLiteral("framesDeleteAll"));
    deleteAll_->setFlat(true);
    deleteAll_->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;font-weight:600;padding:6px;}")
                                  .arg(ZqText::color(flp::kDestructive).name()));
    // Stays hidden while nothing is loaded; showListing decides when there is something to delete.
    deleteAll_->hide();
    connect(deleteAll_, &QPushButton::clicked, this, [this] {
        auto deleting = _deleteAll();
        Q_UNUSED(deleting);
    });
    row->addWidget(deleteAll_);
    return bar;
}

QWidget* LiveFramesListScreen::_emptyState()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("framesEmpty"));
    auto* column = new QVBoxLayout(page);
    // One share of free space above and two below put the message about a third of the way down.
    column->addStretch(1);
    auto* empty = new ZqEmpty(ZqIcon::Glyph::frame, tr("No custom frames yet"));
    // Keeps the empty widget at its own height, so that it does not take the space the stretches
    // are meant to share.
    empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(empty);
    auto* hint = new QLabel;
    hint->setObjectName(QStringLiteral("framesEmptyHint"));
    ZqText::sub(ZqColors::of(this)).applyTo(hint);
    hint->setText(tr("Tap \u201cNew frame\u201d to design one."));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(2);
    return page;
}

QString LiveFramesListScreen::shapeLabel() const
{
    // The width alone decides: 720 gives "9:16" and any other width gives "16:9".
    return projectType_.width == 720 ? QStringLiteral("9:16") : QStringLiteral("16:9");
}

QString LiveFramesListScreen::titleText() const { return tr("My templates") + QStringLiteral("  ") + shapeLabel(); }

QString LiveFramesListScreen::shownState() const { return faces_->shown(); }

bool LiveFramesListScreen::_matchesShape(const ProjectModel& project) const
{
    // The check for steps must come first, since front() on an empty list is undefined. A project
    // without steps has no size and matches no shape.
    if (!project.liveFrame || project.steps.empty())
        return false;
    const auto& json = project.steps.front().template_.json;
    // Both sides must be equal; a project of the same proportions but another size is left out.
    return json.width == projectType_.width && json.height == projectType_.height;
}

bool LiveFramesListScreen::isExported(const ProjectModel& project)
{
    // A stored path is not enough, because the video may have been deleted since; the disk is
    // asked at each call.
    return project.frameExportPath && !project.frameExportPath->isEmpty() && QFileInfo::exists(*project.frameExportPath);
}

QString LiveFramesListScreen::boxCount(const BlankFrame& blank)
{
    const int n = int(blank.rects.size());
    if (n == 0)
        return tr("No boxes yet \u2014 place them on the preview");
    // One box gives "1 box", three give "3 boxes".
    return QStringLiteral("%1 box%2").arg(n).arg(n > 1 ? QStringLiteral("es") : QString());
}

// Describes a frame without a video: there is no "path" or "studio" key, and the boxes are marked
// as editable. The four numbers of a box are named x, y, w and h in their stored order.
Json LiveFramesListScreen::blankResult(const BlankFrame& blank)
{
    Json rects = Json::array();
    for (const auto& r : blank.rects)
        rects.push_back(Json{{"x", r[0]}, {"y", r[1]}, {"w", r[2]}, {"h", r[3]}});
    Json out = Json::object();
    out["blankId"] = blank.id.toStdString();
    out["blankName"] = blank.name.toStdString();
    out["rects"] = std::move(rects);
    out["editableBoxes"] = true;
    return out;
}

// Uses the same three keys that _afterEditorFlow builds, so a frame picked from the list and one
// fresh from the editor look alike to the receiver. A missing path becomes an empty string and
// missing studio data an empty object.
Json LiveFramesListScreen::frameResult(const ProjectModel& project)
{
    Json out = Json::object();
    out["path"] = project.frameExportPath.value_or(QString()).toStdString();
    out["studio"] = project.frameStudioJson.value_or(Json::object());
    out["rects"] = LiveFrameSession::sourceRects(project);
    return out;
}

void LiveFramesListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the page becomes visible again, for example after another
    // page covered it; the flag limits the automatic load to the first.
    if (started_)
        return;
    started_ = true;
    // Not awaited: the page shows its loading state meanwhile.
    _reload();
}

void LiveFramesListScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button's size is settled before it is used to place the button 20 px from the right and
    // bottom edges. Raising it keeps it above the list, which fills the same area.
    newFrame_->adjustSize();
    newFrame_->move(width() - newFrame_->width() - 20, height() - newFrame_->height() - 20);
    newFrame_->raise();
}

QCoro::Task<void> LiveFramesListScreen::_reload()
{
    // Reading may outlast the page. The pointer turns null when the page is deleted, while `this`
    // would dangle.
    QPointer<LiveFramesListScreen> self(this);
    loading_ = true;
    faces_->showLoading();
    const Loader& loader = flp::loaderOverride();
    // Stays empty when the reading throws, and that is how the failure is told apart from an empty
    // listing further down.
    std::optional<Listing> read;
    try {
        if (loader) {
            auto reading = loader(portrait());
            read = co_await std::move(reading);
        } else {
            auto reading = flp::readListing(portrait());
            read = co_await std::move(reading);
        }
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The frames list could not be read: %1")
                                                    .arg(QString::fromUtf8(e.what())));
    } catch (...) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The frames list could not be read."));
    }
    // Must stand before the first use of a member after the wait, and it covers both the
    // successful and the failed reading.
    if (!self)
        co_return;
    loading_ = false;
    loadFailed_ = !read;
    // After a failure the earlier lists stay in memory, but showListing shows the error in their
    // place.
    if (read) {
        frames_.clear();
        // The shape is tested before the move, since a moved-from project can no longer be asked.
        // Projects of another shape are dropped with the listing.
        for (ProjectModel& project : read->frames)
            if (_matchesShape(project))
                frames_.push_back(std::move(project));
        // Newest first; projects changed at the same moment keep the order they were read in.
        std::stable_sort(frames_.begin(), frames_.end(),
                         [](const ProjectModel& a, const ProjectModel& b) { return a.modifiedAt > b.modifiedAt; });
        blanks_ = std::move(read->blanks);
    }
    showListing();
}

void LiveFramesListScreen::showListing()
{
    // "Delete all" works on frame projects and leaves blank frames alone, so a page with nothing
    // but blanks does not offer it.
    deleteAll_->setVisible(!loadFailed_ && !frames_.empty());
    if (loadFailed_) {
        faces_->showError();
        return;
    }
    if (frames_.empty() && blanks_.isEmpty()) {
        faces_->showEmpty();
        return;
    }
    QVBoxLayout* rows = faces_->showList();
    // The 90 px at the bottom let the last tile scroll clear of the floating button.
    rows->setContentsMargins(16, 12, 16, 90);
    rows->setSpacing(10);
    // Blank frames come first, in the order the store gave them, ahead of the dated projects.
    for (const BlankFrame& blank : blanks_)
        rows->addWidget(_blankTile(blank));
    for (const ProjectModel& project : frames_)
        rows->addWidget(_frameTile(project));
    rows->addStretch(1);
}

QWidget* LiveFramesListScreen::_frameTile(const ProjectModel& project)
{
    const ZqColors& c = ZqColors::of(this);
    // Read once while the tile is built, so the badge, the status text and the two buttons agree.
    // It can go stale if the file is removed later, which is why _playFrame asks again.
    const bool exported = isExported(project);
    QWidget* tile = flp::tileFrame(c);
    tile->setProperty("projectId", project.id);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(flp::badge(exported ? ZqIcon::Glyph::film : ZqIcon::Glyph::frame, c));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel;
    name->setObjectName(QStringLiteral("frameName"));
    ZqText::label(c).applyTo(name);
    // Measured after the style is applied, so the cut at 360 px fits the font in use. Without the
    // cut a long name would widen the row.
    name->setText(name->fontMetrics().elidedText(project.name, Qt::ElideRight, 360));
    texts->addWidget(name);
    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("frameStatus"));
    ZqText::sub(c).colored(exported ? ZqText::color(c.green) : ZqText::color(c.textMuted)).applyTo(status);
    status->setText(exported ? tr("Frame ready") : tr("Not exported yet"));
    texts->addWidget(status);
    row->addLayout(texts, 1);
    QPointer<LiveFramesListScreen> self(this);
    QToolButton* play = flp::iconAction(ZqIcon::Glyph::play, tr("Play"), exported, c);
    // The handler holds its own copy of the project: frames_ is emptied and refilled by a reload,
    // and a reference into it would dangle. The other handlers on the tiles do the same.
    connect(play, &QToolButton::clicked, this, [this, project] { _playFrame(project); });
    QToolButton* edit = flp::iconAction(ZqIcon::Glyph::edit, tr("Edit"), true, c);
    connect(edit, &QToolButton::clicked, this, [this, project] {
        auto editing = _editFrame(project);
        Q_UNUSED(editing);
    });
    QToolButton* remove = flp::iconAction(ZqIcon::Glyph::trash, tr("Delete"), true, c);
    connect(remove, &QToolButton::clicked, this, [this, project] {
        auto deleting = _deleteOne(project);
        Q_UNUSED(deleting);
    });
    for (QToolButton* b : {play, edit, remove})
        row->addWidget(b);
    auto* use = new QPushButton(tr("Use it"));
    use->setObjectName(QStringLiteral("frameUse"));
    // A frame without a video on disk cannot be used, as its result would carry a path that leads
    // nowhere.
    use->setEnabled(exported);
    use->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:6px 14px;"
                                      "font-weight:600;}QPushButton:disabled{background:%3;color:%4;}")
                           .arg(ZqText::color(c.accent).name(), ZqText::color(c.onAccent).name(),
                                ZqText::color(c.control).name(), ZqText::color(c.textFaint).name()));
    connect(use, &QPushButton::clicked, this, [this, project] { _useFrame(project); });
    row->addWidget(use);
    return tile;
}

QWidget* LiveFramesListScreen::_blankTile(const BlankFrame& blank)
{
    const ZqColors& c = ZqColors::of(this);
    // The whole tile is one button that uses the blank frame. The rename and delete buttons lie on
    // top and take their own clicks, so pressing them does not also choose the frame.
    auto* tile = new QPushButton;
    tile->setObjectName(QStringLiteral("blankTile"));
    tile->setProperty("blankId", blank.id);
    tile->setCursor(Qt::PointingHandCursor);
    // A push button's size hint looks at its own text and icon, not at a layout inside it, so the
    // height is set by hand: the 44 px badge plus two margins of 10 px.
    tile->setMinimumHeight(64);
    // The words in the studio's inks: inside a push button the app's button rules would
    // give them its own colour, which does not read on the studio's dark panels.
    tile->setStyleSheet(QStringLiteral("QPushButton#blankTile{background:%1;border:1px solid %2;border-radius:10px;}"
                                       "QLabel#blankName{color:%3;}QLabel#blankCount{color:%4;}")
                            .arg(ZqText::color(c.panelHi).name(QColor::HexArgb), ZqText::color(c.border).name(QColor::HexArgb),
                                 ZqText::label(c).color.name(QColor::HexArgb), ZqText::sub(c).color.name(QColor::HexArgb)));
    connect(tile, &QPushButton::clicked, this, [this, blank] { _useBlankFrame(blank); });
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(flp::badge(ZqIcon::Glyph::frameOutline, c));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel;
    name->setObjectName(QStringLiteral("blankName"));
    ZqText::label(c).applyTo(name);
    name->setText(name->fontMetrics().elidedText(blank.name, Qt::ElideRight, 360));
    texts->addWidget(name);
    auto* count = new QLabel;
    count->setObjectName(QStringLiteral("blankCount"));
    ZqText::sub(c).applyTo(count);
    count->setText(boxCount(blank));
    texts->addWidget(count);
    row->addLayout(texts, 1);
    QToolButton* rename = flp::iconAction(ZqIcon::Glyph::edit, tr("Rename"), true, c);
    connect(rename, &QToolButton::clicked, this, [this, blank] {
        auto renaming = _renameBlank(blank);
        Q_UNUSED(renaming);
    });
    QToolButton* remove = flp::iconAction(ZqIcon::Glyph::trash, tr("Delete"), true, c);
    connect(remove, &QToolButton::clicked, this, [this, blank] {
        auto deleting = _deleteBlank(blank);
        Q_UNUSED(deleting);
    });
    row->addWidget(rename);
    row->addWidget(remove);
    return tile;
}

QCoro::Task<bool> LiveFramesListScreen::askDelete(QString title, QString text)
{
    // When set, the hook answers instead of the dialog, and its yes or no is used as it comes.
    if (confirmDelete) {
        auto asking = confirmDelete(title, text);
        co_return co_await std::move(asking);
    }
    LiveDialog::ConfirmOptions options;
    options.confirmColor = flp::kDestructive;
    auto asking = LiveDialog::confirm(this, title, text, tr("Delete"), options);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> LiveFramesListScreen::choose(QString title, QList<Choice> choices)
{
    // As in askDelete, a hook replaces the real sheet; nullopt means that nothing was chosen.
    if (sheet) {
        auto asking = sheet(title, choices);
        co_return co_await std::move(asking);
    }
    auto asking = flp::choiceSheet(this, title, choices);
    co_return co_await std::move(asking);
}

void LiveFramesListScreen::message(const QString& text)
{
    lastMessage_ = text;
    Notice::show(this, text, flp::kMessageMs);
}

void LiveFramesListScreen::finish(std::optional<Json> result)
{
    // The first result wins. A second click, or a task that ends after the page has closed, must
    // not report or pop again.
    if (closed_)
        return;
    closed_ = true;
    result_ = result;
    // The callback hears the result before the page is taken off the navigator.
    if (onClose)
        onClose(result);
    // The map travels as JSON text. An invalid QVariant stands for closing without a choice.
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, result ? QVariant(QString::fromStdString(result->dump())) : QVariant());
}

void LiveFramesListScreen::_useFrame(const ProjectModel& project) { finish(frameResult(project)); }

void LiveFramesListScreen::_playFrame(const ProjectModel& project)
{
    // The play button was enabled when the tile was built, and the video may have gone since. This
    // check also makes the dereference of the path below valid.
    if (!isExported(project)) {
        message(tr("No exported video to play yet."));
        return;
    }
    if (player)
        player(*project.frameExportPath, project.name);
    else
        FramePlayerDialog::open(this, *project.frameExportPath, project.name);
}

QCoro::Task<void> LiveFramesListScreen::_editFrame(ProjectModel project)
{
    QPointer<LiveFramesListScreen> self(this);
    // The project as it stands before editing is put into the session first, so it is there by the
    // time the editor opens.
    LiveFrameSession::original() = project.toJson();
    _forcePortrait();
    if (editor) {
        auto editing = editor(project);
        co_await std::move(editing);
    } else if (Navigator* nav = Navigator::of(this)) {
        auto pushed = nav->pushForResult(new EditorScreen(project, true));
        co_await std::move(pushed);
    }
    // The editor may have been open for long; if the page went away meanwhile, its result stays in
    // the session untouched.
    if (!self)
        co_return;
    _afterEditorFlow();
}

void LiveFramesListScreen::_afterEditorFlow()
{
    std::optional<LiveFrameSession::Result>& pending = LiveFrameSession::result();
    // The editor leaves its result in the session, so what the navigator returns is not looked at.
    // A result closes this page as well and carries the frame straight to the caller.
    if (pending) {
        Json map = Json::object();
        map["path"] = pending->path.toStdString();
        map["studio"] = pending->studio;
        map["rects"] = pending->rects;
        // Cleared after the values are copied and before the page closes; left in place, it would
        // be taken again the next time an editor returns without a result.
        pending.reset();
        finish(std::move(map));
        return;
    }
    // Without a result the page stays. The list is read again because the project may have been
    // changed in the editor.
    _lockShape();
    auto reloading = _reload();
    Q_UNUSED(reloading);
}

QCoro::Task<void> LiveFramesListScreen::_deleteOne(ProjectModel project)
{
    QPointer<LiveFramesListScreen> self(this);
    const QString title = tr("Delete this frame?");
    const QString text = tr("The frame project and its exported video are removed.");
    auto asking = askDelete(title, text);
    const bool yes = co_await std::move(asking);
    // Checked before anything is removed: a page that closed during the question counts as no.
    if (!yes || !self)
        co_return;
    // The project goes even when _deleteFile decides to keep the video.
    if (project.frameExportPath && QFileInfo::exists(*project.frameExportPath))
        _deleteFile(*project.frameExportPath);
    auto deleting = ProjectService::deleteProject(project.id);
    co_await std::move(deleting);
    if (!self)
        co_return;
    // The list is read again instead of patched, so it shows what the stores now hold.
    auto reloading = _reload();
    co_await std::move(reloading);
}

void LiveFramesListScreen::_deleteFile(const QString& path)
{
    const QString file = flp::canonical(path);
    const QString root = flp::canonical(AppDirs::files());
    // Deletes nothing outside the app's own files folder. Both paths are canonical, so a link or
    // ".." cannot lead out of it, and the added slash keeps a sibling such as "files2" from
    // passing as "files".
    if (file.isEmpty() || root.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return;
    for (const LiveFrameEntry& entry : LiveFrameStore::list()) {
        // A video that a stored live frame still uses is kept, or that frame would lose its
        // picture. An entry whose video is missing gives an empty path, which cannot equal `file`.
        if (flp::canonical(entry.video) == file)
            return;
    }
    QFile::remove(file);
}

QCoro::Task<void> LiveFramesListScreen::_deleteAll()
{
    QPointer<LiveFramesListScreen> self(this);
    // The last field of each choice is the answer compared below: "files" keeps the projects,
    // "all" removes them too.
    const QList<Choice> choices = {
        {tr("Delete export files only"), tr("Keeps the frame projects (re-export later)"), QStringLiteral("files")},
        {tr("Delete files AND projects"), tr("Removes everything for these frames"), QStringLiteral("all")},
    };
    auto asking = choose(tr("Delete all custom frames"), choices);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !self)
        co_return;
    // Works on a copy, because the loop waits on each project and a reload in between would
    // replace frames_.
    const std::vector<ProjectModel> listed = frames_;
    for (ProjectModel project : listed) {
        if (project.frameExportPath && QFileInfo::exists(*project.frameExportPath))
            _deleteFile(*project.frameExportPath);
        // Otherwise the project is saved again without its export path and studio data, so it
        // returns to the list as not exported and can be exported anew.
        if (*answer == QLatin1String("all")) {
            auto deleting = ProjectService::deleteProject(project.id);
            co_await std::move(deleting);
        } else {
            project.frameExportPath.reset();
            project.frameStudioJson.reset();
            auto saving = ProjectService::saveProject(project);
            co_await std::move(saving);
        }
        // If the page closes midway, the loop stops here: the frames handled so far are done, the
        // rest are left as they were.
        if (!self)
            co_return;
    }
    auto reloading = _reload();
    co_await std::move(reloading);
}

void LiveFramesListScreen::_useBlankFrame(const BlankFrame& blank) { finish(blankResult(blank)); }

QCoro::Task<void> LiveFramesListScreen::_renameBlank(BlankFrame blank)
{
    QPointer<LiveFramesListScreen> self(this);
    std::optional<QString> typed;
    if (askName) {
        auto asking = askName(blank.name);
        typed = co_await std::move(asking);
    } else {
        LiveDialog::PromptOptions options;
        options.hint = tr("Frame name");
        auto asking = LiveDialog::prompt(this, tr("Rename frame"), blank.name, options);
        typed = co_await std::move(asking);
    }
    // Cancelling the prompt ends here, with the stored name unchanged.
    if (!self || !typed)
        co_return;
    // A name of nothing but spaces trims to empty and is dropped without a message.
    const QString name = typed->trimmed();
    if (name.isEmpty())
        co_return;
    BlankFrame renamed = blank;
    renamed.name = name;
    auto putting = BlankFrameStore::put(renamed);
    const bool stored = co_await std::move(putting);
    if (!self)
        co_return;
    // The shown list is changed after the store has agreed, so a failed save leaves the old name
    // on screen.
    if (!stored) {
        message(tr("The new name could not be saved."));
        co_return;
    }
    // Patches the one name in memory and redraws, which spares the loading state and a second
    // reading of the stores. The entry is found by id, since names may repeat.
    for (BlankFrame& b : blanks_)
        if (b.id == blank.id)
            b.name = name;
    showListing();
}

QCoro::Task<void> LiveFramesListScreen::_deleteBlank(BlankFrame blank)
{
    QPointer<LiveFramesListScreen> self(this);
    const QString title = tr("Delete this frame?");
    const QString text = QStringLiteral("\u201c%1\u201d ").arg(blank.name) + tr("and its boxes are removed.");
    auto asking = askDelete(title, text);
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;
    auto removing = BlankFrameStore::remove(blank.id);
    co_await std::move(removing);
    // The removal may outlast the page; the blank is gone from the store either way, and only the
    // reload is skipped.
    if (!self)
        co_return;
    auto reloading = _reload();
    co_await std::move(reloading);
}

QCoro::Task<void> LiveFramesListScreen::_newFrame()
{
    QPointer<LiveFramesListScreen> self(this);
    // The third field of each choice picks the branch below and must match its text there. Each
    // branch closes the page by itself once it has a frame.
    const QList<Choice> choices = {
        {tr("Choose a design"), tr("Ready-made frames with their own boxes."), QStringLiteral("template")},
        {tr("Use my own video"), tr("Your green or blue screen video becomes the frame."), QStringLiteral("upload")},
        {tr("Start blank"), tr("No picture \u2014 you place the boxes yourself."), QStringLiteral("blank")},
    };
    auto asking = choose(tr("New frame"), choices);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !self)
        co_return;
    if (*answer == QLatin1String("template")) {
        auto next = _pickTemplateOnly();
        co_await std::move(next);
    } else if (*answer == QLatin1String("upload")) {
        auto next = _uploadOwnFrame();
        co_await std::move(next);
    } else if (*answer == QLatin1String("blank")) {
        auto next = _newBlankFrame();
        co_await std::move(next);
    }
}

QCoro::Task<void> LiveFramesListScreen::_pickTemplateOnly()
{
    QPointer<LiveFramesListScreen> self(this);
    std::optional<Json> map;
    if (pickDesign) {
        auto picking = pickDesign();
        map = co_await std::move(picking);
    } else {
        auto picking = ServerTemplateFrame::pickServerTemplateFrame(this, projectType_);
        map = co_await std::move(picking);
    }
    if (!self)
        co_return;
    // A chosen design closes the page with its map; backing out leaves the page open with its
    // shape locked again.
    if (map)
        finish(std::move(map));
    else
        _lockShape();
}

QCoro::Task<void> LiveFramesListScreen::_uploadOwnFrame()
{
    QPointer<LiveFramesListScreen> self(this);
    // Holds the guarded pointer, not `this`, because the picker may report an error after the page
    // is gone. Such a report is then dropped.
    auto failed = [self](QString text) {
        if (self) {
            self->_lockShape();
            self->message(text);
        }
    };
    // Stays empty both on a cancel and on an error; the error has already been told through
    // `failed`, so the end of the method need not tell them apart.
    std::optional<Json> map;
    if (ownVideo) {
        auto picking = ownVideo(failed);
        map = co_await std::move(picking);
    } else {
        auto picking = FrameMediaPicker::pickAndKeyFrame(this, projectType_.width, projectType_.height,
                                                         [failed](FramePickError error) {
                                                             // A photo gets its own hint; the other errors share
                                                             // one text.
                                                             failed(error == FramePickError::pickedAnImage
                                                                        ? tr("Please choose a video, not a photo.")
                                                                        : tr("That video could not be opened. Please try another."));
                                                         });
        const std::optional<KeyedFrame> keyed = co_await std::move(picking);
        if (keyed)
            map = FrameMediaPicker::frameResultMap(*keyed);
    }
    // Without a keyed video the page stays open on its list.
    if (self && map)
        finish(std::move(map));
}

QCoro::Task<void> LiveFramesListScreen::_newBlankFrame()
{
    QPointer<LiveFramesListScreen> self(this);
    // A square canvas counts as not upright.
    const bool upright = projectType_.width < projectType_.height;
    // The new frame has no boxes, so its result carries an empty "rects" array and its tile later
    // reads "No boxes yet".
    BlankFrame blank;
    blank.id = QStringLiteral("blank_") + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    auto naming = BlankFrameStore::nextName(upright);
    blank.name = co_await std::move(naming);
    blank.portrait = upright;
    // The store is given the frame, and its answer awaited, before the page closes with the
    // frame's id. If the page goes away during the wait, no result is sent, though the frame has
    // already been handed to the store.
    auto putting = BlankFrameStore::put(blank);
    co_await std::move(putting);
    if (self)
        finish(blankResult(blank));
}

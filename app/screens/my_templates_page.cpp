/*
 * Shows the account's templates as a grid narrowed by name and size, with upload, edit and delete
 * for agency accounts. reload() raises generation_ and starts MyTemplatesLoad::run, which ends in
 * install() or showFailure(); both ignore a result from an older generation. install() keeps the
 * whole reply list in unfiltered_ for counting and the narrowed one in templates_ for showing, and
 * redraw() turns these, the search text and the chosen size into the visible page. A saved upload
 * or edit loads again, while a delete edits both lists in place.
 */
#include "app/screens/my_templates_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/widgets/navigator.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/screens/template_use.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/network_error_handler.h"
#include "app/services/user_roles.h"
#include "app/models/browse_records.h"
#include "app/models/size_classifier.h"
#include "app/models/template_gate.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/browse_state_views.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/size_filter_row.h"
#include "app/widgets/spinner.h"
#include "app/widgets/template_card.h"
#include "app/widgets/template_grid.h"

using Json = nlohmann::ordered_json;

namespace {
MyTemplatesPage::FrameEditor& frameEditorSeam()
{
    static MyTemplatesPage::FrameEditor editor;
    return editor;
}

// While this is unset, deleteFrame() asks the user; a set value takes the place of the answer,
// true deleting and false cancelling.
std::optional<bool>& deleteAnswerSeam()
{
    static std::optional<bool> answer;
    return answer;
}

// Gives true only after a save, which is the callers' signal to reload. A null frame starts a new
// one, and a page without a navigator gives false without opening anything.
QCoro::Task<bool> openFrameEditor(QWidget* page, TemplateRecord frame)
{
    if (frameEditorSeam()) {
        auto seam = frameEditorSeam()(page, frame);
        co_return co_await std::move(seam);
    }
    Navigator* nav = Navigator::of(Navigator::pageOf(page));
    if (!nav)
        co_return false;
    TemplateEditorArgs args;
    args.existingTemplate = frame;
    args.isAgencyFrame = true;
    auto opened = nav->pushForResult(new TemplateEditorScreen(args));
    const QVariant result = co_await std::move(opened);
    // An invalid result counts as not saved, as does a valid one that converts to false.
    co_return result.isValid() && result.toBool();
}
} // namespace

// A friend of the page, so that this coroutine can call the private install() and showFailure().
// It holds the page only through a QPointer, because the request can outlast it, and carries the
// generation it was started for.
struct MyTemplatesLoad {
    static QCoro::Task<void> run(QPointer<MyTemplatesPage> page, quint64 generation)
    {
        try {
            auto request = AuthService::instance().getMyTemplates();
            const Json reply = co_await std::move(request);
            if (!Navigator::holderShown(page))
                co_return;
            if (!endpoint::statusTrue(reply)) {
                page->showFailure(generation, QObject::tr("Failed to load templates"));
                co_return;
            }
            const auto templates = reply.find("templates");
            // A missing or null list passes this test, but any other type that is not an array,
            // such as an object, is thrown to the handler below and ends as the failure page
            // instead of passing for an empty account.
            if (templates != reply.end() && !templates->is_null() && !templates->is_array())
                throw std::runtime_error("templates is not a list");
            page->install(generation, BrowseRecords::listOf(reply, "templates"));
        } catch (const std::exception& e) {
            if (Navigator::holderShown(page))
                page->showFailure(generation, NetworkErrorHandler::friendly(e));
        }
    }
};

void MyTemplatesPage::setFrameEditorForTesting(FrameEditor editor)
{
    frameEditorSeam() = std::move(editor);
}

void MyTemplatesPage::setDeleteAnswerForTesting(std::optional<bool> answer)
{
    deleteAnswerSeam() = answer;
}

// The stack pages are 0 spinner, 1 failure, 2 empty and 3 list, and reload() and redraw() use 0
// and 3 as plain numbers. Pages 1 and 2 start as blank slots that are swapped for real views when
// needed. The body must read options_, since the parameter has been moved from.
MyTemplatesPage::MyTemplatesPage(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), sizes_(std::make_unique<SizeClassifier>(SizePolicy::grid()))
{
    setObjectName(QStringLiteral("MyTemplatesPage"));
    if (!options_.sizeLabel.isEmpty())
        sizes_->select(options_.sizeLabel);
    stack_ = new QStackedLayout(this);
    auto* loading = new QWidget;
    auto* centre = new QVBoxLayout(loading);
    centre->addWidget(new Spinner(32, 3), 0, Qt::AlignCenter);
    stack_->addWidget(loading);
    failureSlot_ = new QWidget;
    stack_->addWidget(failureSlot_);
    emptySlot_ = new QWidget;
    stack_->addWidget(emptySlot_);

    auto* listPage = new QWidget;
    listLayout_ = new QVBoxLayout(listPage);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 10, 20, 6);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("frameSearch"));
    search_->setPlaceholderText(tr("Search frames..."));
    search_->setClearButtonEnabled(true);
    search_->setFixedHeight(40);
    search_->setProperty("compact", true);
    search_->addAction(QIcon(BrowseIcons::line(BrowseIcons::Line::search, 18,
                                               AppTheme::current().colors.onSurfaceVariant)),
                       QLineEdit::LeadingPosition);
    // Typing only narrows the lists already loaded; no request is sent.
    connect(search_, &QLineEdit::textChanged, this, [this] { redraw(); });
    header->addWidget(search_, 1);
    // Created without text, because redraw() writes the frame count and the limit into it after
    // each load.
    upload_ = BrowseStateViews::pillButton(QString(), BrowseIcons::Line::edit);
    upload_->setObjectName(QStringLiteral("uploadFrame"));
    upload_->setIcon(QIcon(BrowseIcons::plus(18, AppTheme::current().colors.onSecondaryContainer)));
    connect(upload_, &QPushButton::clicked, this, [this] { uploadFrame(); });
    header->addWidget(upload_);
    listLayout_->addLayout(header);
    rowSlot_ = new QWidget;
    listLayout_->addWidget(rowSlot_);
    grid_ = new TemplateGrid;
    listLayout_->addWidget(grid_, 1);
    noMatch_ = BrowseStateViews::centredText(QString(), 13);
    noMatch_->setObjectName(QStringLiteral("noMatch"));
    listLayout_->addWidget(noMatch_, 1);
    stack_->addWidget(listPage);
    PullRefresh::attach(grid_, this, [this] { refresh(); });
    // The first load waits for the event loop, so a connection to loaded() made right after
    // construction is in place before the signal can come. With the page as context, the call is
    // dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &MyTemplatesPage::reload);
}

// Defined here, where SizeClassifier is a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
MyTemplatesPage::~MyTemplatesPage() = default;

bool MyTemplatesPage::canManage() const
{
    return AuthService::instance().roles().isAgency();
}

// Raising the generation makes every load still under way stale. If load 1 is waiting when load 2
// starts, the reply to load 1 arrives with generation 1 against a generation_ of 2 and is ignored,
// whichever comes first.
void MyTemplatesPage::reload()
{
    const quint64 generation = ++generation_;
    view_ = View::loading;
    message_.clear();
    stack_->setCurrentIndex(0);
    MyTemplatesLoad::run(QPointer<MyTemplatesPage>(this), generation);
}

void MyTemplatesPage::refresh()
{
    sizes_->clearSelection();
    reload();
}

// Emits loaded() as well, so a listener hears the end of a failed load too; a stale failure emits
// nothing.
void MyTemplatesPage::showFailure(quint64 generation, const QString& message)
{
    if (generation != generation_)
        return; // a newer load decides
    view_ = View::failure;
    message_ = message;
    auto* view = BrowseStateViews::failure(message, [this] { reload(); });
    BrowseStateViews::swapPage(stack_, failureSlot_, view);
    emit loaded();
}

void MyTemplatesPage::install(quint64 generation, TemplateRecords unfiltered)
{
    if (generation != generation_)
        return; // a newer load decides
    unfiltered_ = std::move(unfiltered);
    templates_ = sizes_->load(TemplateGate::playableTemplates(unfiltered_), options_.sizeLock);
    // Must come before redraw(), which returns at once while view_ is still loading or failure.
    view_ = View::list;
    redraw();
    emit loaded();
}

// Applies the size choice first and then the name search, which ignores case and outer spaces: "
// Gold " finds "Golden frame". A blank search keeps everything of the chosen size.
TemplateRecords MyTemplatesPage::shownTemplates() const
{
    const QString needle = search_->text().trimmed().toLower();
    TemplateRecords shown;
    for (const TemplateRecord& r : sizes_->filter(templates_))
        if (needle.isEmpty() || BrowseRecords::text(*r, "name").toLower().contains(needle))
            shown.push_back(r);
    return shown;
}

// When a size choice and a search are both active, the search is the one named as the cause.
QString MyTemplatesPage::noMatchText() const
{
    return search_->text().trimmed().isEmpty() ? tr("No templates for this size") : tr("No frames match your search");
}

// Rebuilds what is visible from the members alone, so a finished load, a keystroke, a size choice
// and a delete can all call it. While loading or failed it does nothing, which leaves the spinner
// or the failure view in place.
void MyTemplatesPage::redraw()
{
    if (view_ == View::loading || view_ == View::failure)
        return;
    // The limit counts every frame the backend listed, not only those shown here.
    const int limit = AuthService::instance().roles().agencyFrameLimit();
    // With 3 frames and a limit of 10 the button reads "3/10" and is enabled; at "10/10" it is
    // disabled.
    upload_->setText(QStringLiteral("%1/%2").arg(frameCount()).arg(limit));
    upload_->setVisible(canManage());
    upload_->setEnabled(frameCount() < limit);
    // Tested on the loaded list before search and size choice, so a search without hits ends as
    // noMatch further down. This page can also appear while frameCount() is above zero, when the
    // gate or the size lock held back every frame.
    if (templates_.empty()) {
        view_ = View::empty;
        QWidget* view = emptyState();
        BrowseStateViews::swapPage(stack_, emptySlot_, view);
        return;
    }
    // The row is built again on each redraw. With a preset size a zero-height widget stands in, so
    // rowSlot_ still holds something the next redraw can replace.
    QWidget* row = options_.sizeLabel.isEmpty() ? SizeFilterRow::build(*sizes_, [this](const QString& cls) {
        sizes_->select(cls);
        redraw();
    }) : new QWidget;
    if (!options_.sizeLabel.isEmpty())
        row->setFixedHeight(0);
    listLayout_->replaceWidget(rowSlot_, row);
    // Deleted later because a click inside this very row can be what led here; deleting it at once
    // would destroy the widget whose handler is still running.
    rowSlot_->deleteLater();
    rowSlot_ = row;
    const TemplateRecords shown = shownTemplates();
    // The grid and the notice share the list page, and exactly one of them is visible. The search
    // field stays above both, so the user can change the text again.
    view_ = shown.empty() ? View::noMatch : View::list;
    grid_->setVisible(!shown.empty());
    noMatch_->setVisible(shown.empty());
    static_cast<QLabel*>(noMatch_)->setText(noMatchText());
    // The callback keeps its own copy of the shown list, so a cell index still means the same
    // record if the page's lists change before the cell is built.
    grid_->setCells(int(shown.size()), SizeClassifier::gridCellAspect(sizes_->dominantAspect(shown)),
                    [this, shown](int index, QSize cell) { return buildCell(index, cell, shown); });
    stack_->setCurrentIndex(3);
}

// The second line depends on the user type, and only an agency gets a button; for others it stays
// null.
QWidget* MyTemplatesPage::emptyState()
{
    const QString type = AuthService::instance().roles().userType();
    const QString second = type == QLatin1String("agency")     ? tr("Upload your first frame")
                           : type == QLatin1String("reporter") ? tr("Frames added by your agency will appear here")
                                                               : tr("Templates assigned by admin will appear here");
    QPushButton* button = nullptr;
    if (canManage()) {
        button = BrowseStateViews::pillButton(tr("Upload Frame"));
        button->setObjectName(QStringLiteral("emptyUploadFrame"));
        // The same limit as the header button: the backend must refuse past it anyway.
        button->setEnabled(frameCount() < AuthService::instance().roles().agencyFrameLimit());
        connect(button, &QPushButton::clicked, this, [this] { uploadFrame(); });
    }
    return BrowseStateViews::empty(BrowseIcons::Line::folder, tr("No frames yet"), 44, second, button);
}

QWidget* MyTemplatesPage::buildCell(int index, QSize cell, const TemplateRecords& shown)
{
    // The handlers below capture this record itself and not its index, so they still act on the
    // right frame after the lists change.
    const TemplateRecord record = shown[size_t(index)];
    TemplateCard::Options o;
    o.imageUrl = Env::fileUrl(BrowseRecords::text(*record, "image_path"));
    TemplateUsePolicy policy;
    policy.pickMode = options_.pickMode;
    o.onTap = [this, record, policy] { TemplateUse::useTemplate(this, record, policy); };
    // The card is 10 px smaller than the cell in each direction but at least 1 px: a cell of 160
    // by 200 gives 150 by 190, and a width of 8 gives 1 instead of -2.
    auto* card = new GlassMoldCard(std::max(1, cell.width() - 10), std::max(1, cell.height() - 10), new TemplateCard(o));
    if (canManage()) {
        auto* menu = new QToolButton(card);
        menu->setObjectName(QStringLiteral("frameMenu"));
        menu->setIcon(QIcon(BrowseIcons::line(BrowseIcons::Line::dots, 16, Qt::white)));
        menu->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,140); border-radius: 14px; }"));
        menu->setFixedSize(28, 28);
        // Sets the 28 px button near the top right corner, 4 px inside the shadow room; on a card
        // 150 px wide its left edge is at 118 less kShadowRoom.
        menu->move(card->width() - GlassMoldCard::kShadowRoom - 28 - 4, GlassMoldCard::kShadowRoom / 2 + 4);
        connect(menu, &QToolButton::clicked, this, [this, record] { frameMenu(record); });
    }
    return card;
}

void MyTemplatesPage::frameMenu(TemplateRecord frame)
{
    // Page and record are passed as parameters and not captured. A coroutine copies its parameters
    // into its frame, while captures belong to the lambda object, which is gone once this
    // statement ends, long before the sheet is answered.
    [](QPointer<MyTemplatesPage> page, TemplateRecord r) -> QCoro::Task<void> {
        auto* sheet = new BottomSheet(page, BottomSheet::Heights{0.25, 0.2, 0.4});
        const QColor error = AppTheme::current().colors.error;
        auto* edit = new QPushButton(QIcon(BrowseIcons::line(BrowseIcons::Line::edit, 20,
                                                             AppTheme::current().colors.onSurface)),
                                     QObject::tr("Edit frame"));
        auto* remove = new QPushButton(QIcon(BrowseIcons::line(BrowseIcons::Line::trash, 20, error)),
                                       QObject::tr("Delete frame"));
        remove->setProperty("variant", "text");
        remove->setStyleSheet(QStringLiteral("color: %1;").arg(error.name()));
        for (QPushButton* b : {edit, remove}) {
            b->setFlat(true);
            sheet->body()->addWidget(b);
        }
        QObject::connect(edit, &QPushButton::clicked, sheet, [sheet] { sheet->finish(0); });
        QObject::connect(remove, &QPushButton::clicked, sheet, [sheet] { sheet->finish(1); });
        auto shown = BottomSheet::run(sheet);
        // The buttons finish the sheet with 0 for edit and 1 for delete; any other value does
        // nothing.
        const int chosen = co_await std::move(shown);
        if (!Navigator::holderShown(page))
            co_return;
        if (chosen == 0)
            co_await page->editFrame(r);
        else if (chosen == 1)
            co_await page->deleteFrame(r);
    }(QPointer<MyTemplatesPage>(this), std::move(frame));
}

QCoro::Task<void> MyTemplatesPage::uploadFrame()
{
    QPointer<MyTemplatesPage> page(this);
    auto editor = openFrameEditor(this, nullptr);
    const bool saved = co_await std::move(editor);
    if (saved && Navigator::holderShown(page))
        page->reload();
}

// A save loads the whole list again, so name, picture and size come from the backend and not from
// the record held here.
QCoro::Task<void> MyTemplatesPage::editFrame(TemplateRecord frame)
{
    QPointer<MyTemplatesPage> page(this);
    auto editor = openFrameEditor(this, std::move(frame));
    const bool saved = co_await std::move(editor);
    if (saved && Navigator::holderShown(page))
        page->reload();
}

// Reads the ID, asks, sends the request and only then removes the frame from the screen, so a
// cancel, a refusal or a failed request leaves the list as it was.
QCoro::Task<void> MyTemplatesPage::deleteFrame(TemplateRecord frame)
{
    QPointer<MyTemplatesPage> page(this);
    // The ID is read as text and must be a whole number above zero: "12" gives 12, while "", "abc"
    // and "0" give no value and end the call without asking.
    const std::optional<qint64> id = [&]() -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = BrowseRecords::text(*frame, "id").toLongLong(&ok);
        return ok && n > 0 ? std::optional<qint64>(n) : std::nullopt;
    }();
    if (!id)
        co_return;
    const QString name = BrowseRecords::text(*frame, "name");
    bool yes = false;
    if (deleteAnswerSeam()) {
        yes = *deleteAnswerSeam();
    } else {
        auto ask = ConfirmDialog::ask(this, tr("Delete frame?"),
                                      tr("Remove \"%1\" from your frames? Projects already made with it keep working.")
                                          .arg(name.isEmpty() ? tr("this frame") : name),
                                      tr("Cancel"), tr("Delete"));
        yes = co_await std::move(ask);
    }
    if (!yes || !Navigator::holderShown(page))
        co_return;
    Json reply;
    try {
        auto request = AuthService::instance().agencyDeleteFrame(*id);
        reply = co_await std::move(request);
    } catch (const std::exception& e) {
        // A transport failure keeps the list and says so.
        if (Navigator::holderShown(page))
            Notice::show(page, NetworkErrorHandler::friendly(e));
        co_return;
    }
    if (!Navigator::holderShown(page))
        co_return;
    if (!endpoint::statusTrue(reply)) {
        Notice::show(page, BrowseRecords::messageOr(reply, tr("Delete failed")));
        co_return;
    }
    const QString idText = QString::number(*id);
    // Both lists must lose the frame: templates_ feeds the grid and unfiltered_ the count. With a
    // limit of 10, "10/10" then becomes "9/10" and the upload button is enabled again without a
    // new load.
    const auto sameId = [&](const TemplateRecord& r) { return BrowseRecords::text(*r, "id") == idText; };
    std::erase_if(page->templates_, sameId);
    std::erase_if(page->unfiltered_, sameId);
    page->redraw();
    Notice::show(page, tr("Frame deleted"), 4000);
}

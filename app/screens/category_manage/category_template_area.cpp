// The templates of the open subcategory in the category manager: the strip of cards
// and what is done to a template from it.
#include "app/screens/category_manage/category_manage_screen.h"

#include "app/config/env.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_screen_openers.h"
#include "app/screens/category_manage/category_rules.h"
#include "app/screens/category_manage/category_view_kit.h"
#include "app/screens/category_manage/template_quick_edit_dialog.h"
#include "app/services/admin_reply.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/desktop_scroll_wrapper.h"
#include "app/widgets/network_picture.h"
#include "app/widgets/notice.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

using namespace CategoryViewKit;

namespace {
// A template id given as a number or as decimal text; 0 when neither.
qint64 catalogueTemplateId(const nlohmann::ordered_json& templ)
{
    return AdminReply::intByText(templ, "id");
}
} // namespace

TemplateQuickEditDialog* CategoryManageScreen::quickEditDialog() const
{
    return quickEdit_;
}

// Builds the panel from state_ as it is at the moment of the call and fetches nothing itself.
// Three outcomes: a busy bar while the subcategory's id is in subcategoriesInFlight, a "No
// templates" head with an add button, or a head with the count above the strip of cards. Loading
// is the work of loadSubTemplates, which calls render() once the id is in the set and again after
// it is taken out.
QWidget* CategoryManageScreen::templateArea(const Json& subcategory, QWidget* parent)
{
    const qint64 id = AdminReply::intByText(subcategory, "id");
    auto* area = new QFrame(parent);
    area->setObjectName(QStringLiteral("templateArea"));
    ThemedStyle::set(area, QStringLiteral("#templateArea{background:#f6f8fb;border-bottom-left-radius:10px;border-bottom-right-radius:10px;}"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(10, 8, 10, 10);
    // Tested before the cached list is looked up, so during a reload the busy bar stands in for
    // cards that are already known. The early return also means no add button exists until the
    // load ends.
    if (state_.subcategoriesInFlight.count(id)) {
        auto* spinner = new QProgressBar(area);
        spinner->setObjectName(QStringLiteral("templatesLoading"));
        // An equal minimum and maximum of 0 makes QProgressBar show a busy animation instead of a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(120, 6);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        return area;
    }
    const auto found = state_.templatesBySubcategory.find(id);
    // True both for a subcategory with no stored list and for one whose list came back empty. The
    // end() test has to stay first: it keeps found->second from being read through an end
    // iterator.
    const bool none = found == state_.templatesBySubcategory.end() || found->second.empty();
    auto* head = new QHBoxLayout();
    // The click handler runs long after this call has returned, so it captures a copy of the
    // record; the reference parameter may be dangling by then.
    const Json record = subcategory;
    auto* add = new QPushButton(area);
    add->setObjectName(QStringLiteral("addTemplate"));
    ThemedStyle::set(add, QStringLiteral("QPushButton{background:#dce6f5;color:#0d47a1;border-radius:8px;padding:4px 12px;}"));
    connect(add, &QPushButton::clicked, this, [this, record] { wireTask(addTemplateForSub(record)); });
    if (none) {
        head->addWidget(MaterialIcon::themedLabel(QStringLiteral("info"), 16, QStringLiteral("#9e9e9e"), area));
        head->addWidget(catalogueText(QStringLiteral("No templates"), QStringLiteral("font-size:11px;color:#757575;"), area));
        add->setText(QStringLiteral("Add Template"));
    } else {
        QLabel* count = catalogueText(QStringLiteral("%1 templates").arg(found->second.size()), QStringLiteral("font-size:11px;color:#757575;"), area);
        count->setObjectName(QStringLiteral("templateCount"));
        head->addWidget(count);
        add->setText(QStringLiteral("+  Add"));
    }
    head->addStretch();
    head->addWidget(add);
    column->addLayout(head);
    if (none)
        return area;
    auto* strip = new QScrollArea(area);
    strip->setObjectName(QStringLiteral("templateStrip"));
    // Cards have a fixed height of 160, so 176 leaves 16 pixels below them in which a horizontal
    // scroll bar can show. As the vertical bar is switched off, a taller card needs this number
    // raised with it, or its lower edge is cut.
    strip->setFixedHeight(176);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it and deletes it together with the cards.
    auto* cards = new QWidget();
    ThemedStyle::set(cards, QStringLiteral("background:transparent;"));
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const Json& templ : found->second)
        row->addWidget(inlineTemplateCard(templ, subcategory, cards));
    // setWidgetResizable stretches the row to the width of the strip; this trailing stretch takes
    // up the spare room, so a few cards stay together at the left instead of spreading out.
    row->addStretch();
    strip->setWidget(cards);
    DesktopScrollWrapper::enableDragScrolling(strip);
    column->addWidget(strip);
    return area;
}

// Makes one fixed-size card. canChange() is asked once and its answer steers every action here:
// with it the card can publish, re-key, edit, quick edit and delete; without it the picture, texts
// and badges stay but nothing on the card starts a task.
QWidget* CategoryManageScreen::inlineTemplateCard(const Json& templ, const Json& subcategory, QWidget* parent)
{
    // Copies for the button handlers, which outlive the references passed in. Each handler
    // therefore acts on the record as it was when the card was drawn, until a reload draws new
    // cards.
    const Json t = templ;
    const Json sub = subcategory;
    const bool mayChange = canChange(t);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("templateCard"));
    card->setFixedSize(130, 160);
    ThemedStyle::set(card, QStringLiteral("#templateCard{background:palette(base);border:1px solid #e0e0e0;border-radius:8px;}"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    auto* pictureBox = new QWidget(card);
    // The picture, the draft badge and the re-key button share cell 0,0 and so lie on top of each
    // other. Qt stacks later siblings above earlier ones, which means the picture must be created
    // first or it would cover both buttons.
    auto* stack = new QGridLayout(pictureBox);
    stack->setContentsMargins(0, 0, 0, 0);
    const QString path = AdminReply::text(t, "image_path");
    auto* picture = new NetworkPicture(path.isEmpty() ? QString() : Env::fileUrl(path).value_or(QString()), NetworkPicture::Fit::contain,
                                       QStringLiteral("dashboard"), pictureBox);
    picture->setPlaceholderColours(QStringLiteral("#eef1f5"), QStringLiteral("#9e9e9e"));
    stack->addWidget(picture, 0, 0);
    if (!CategoryRules::isPublished(t)) {
        auto* draft = new QPushButton(QStringLiteral("DRAFT"), pictureBox);
        draft->setObjectName(QStringLiteral("draftBadge"));
        ThemedStyle::set(draft, QStringLiteral("QPushButton{background:#e65100;color:white;font-size:9px;font-weight:700;border-radius:4px;"
                                            "padding:1px 5px;}"));
        // The badge is a button in both cases, but it gets a click handler only for a user who may
        // change the template; for others the tooltip leaves out the invitation to tap.
        draft->setToolTip(mayChange ? QStringLiteral("Not live yet. Tap to publish.") : QStringLiteral("Not live yet"));
        if (mayChange)
            connect(draft, &QPushButton::clicked, this, [this, t, sub] { wireTask(setPublished(t, sub)); });
        stack->addWidget(draft, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    }
    if (!AdminReply::text(t, "gfx_path").isEmpty() && mayChange) {
        auto* rekey = new QToolButton(pictureBox);
        rekey->setObjectName(QStringLiteral("rekeyButton"));
        MaterialIcon::apply(rekey, QStringLiteral("palette"), 14);
        rekey->setToolTip(QStringLiteral("GFX Chroma re-key"));
        ThemedStyle::set(rekey, QStringLiteral("QToolButton{background:rgba(0,0,0,170);color:white;border-radius:11px;}"));
        rekey->setFixedSize(22, 22);
        connect(rekey, &QToolButton::clicked, this, [this, t] { wireTask(rekeyGfx(t)); });
        stack->addWidget(rekey, 0, 0, Qt::AlignRight | Qt::AlignTop);
    }
    column->addWidget(pictureBox, 1);
    QLabel* name = catalogueText(AdminReply::text(t, "name"), QStringLiteral("font-size:11px;font-weight:600;"), card);
    // A label without word wrap asks for the width of its whole text. An explicit minimum of 1
    // overrides that, so a long name is cut off at the card's edge rather than pushing the layout
    // wider than the card's 130 pixels.
    name->setMinimumWidth(1);
    column->addWidget(name);
    auto* idRow = new QHBoxLayout();
    idRow->addWidget(catalogueText(QStringLiteral("#") + AdminReply::text(t, "id"), QStringLiteral("font-size:9px;color:#9e9e9e;"), card));
    if (AdminReply::text(t, "gfx_key_type") == QLatin1String("chroma")) {
        QLabel* chroma = catalogueText(QStringLiteral("CHROMA"), QStringLiteral("background:#2e7d32;color:white;font-size:8px;border-radius:3px;"
                                                                                "padding:0 3px;"), card);
        chroma->setObjectName(QStringLiteral("chromaTag"));
        idRow->addWidget(chroma);
    }
    idRow->addStretch();
    column->addLayout(idRow);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(3);
    // Where changes are not allowed, the same button turns into a disabled "Shared" marker with a
    // lock, and the quick edit and delete buttons are not created, so it gets the full row.
    auto* edit = new QPushButton(mayChange ? QStringLiteral("Edit") : QStringLiteral("Shared"), card);
    edit->setObjectName(QStringLiteral("editTemplate"));
    edit->setIcon(mayChange ? MaterialIcon::inkIcon(QStringLiteral("edit"), QColor(0x15, 0x65, 0xc0))
                            : MaterialIcon::inkIcon(QStringLiteral("lock"), QColor(0x9e, 0x9e, 0x9e)));
    edit->setIconSize(QSize(14, 14));
    edit->setFixedHeight(28);
    edit->setEnabled(mayChange);
    edit->setProperty("variant", "text");
    ThemedStyle::set(edit, mayChange ? QStringLiteral("QPushButton{border:1px solid #90caf9;color:#1565c0;border-radius:6px;font-size:11px;}")
                                  : QStringLiteral("QPushButton{border:1px solid #e0e0e0;color:#9e9e9e;border-radius:6px;font-size:11px;}"));
    buttons->addWidget(edit, 1);
    // The row is tight: 130 minus margins of 4 on each side is 122, and two buttons of 32 with two
    // gaps of 3 take 70, which leaves at most 52 for "Edit". A further button would need a wider
    // card.
    if (mayChange) {
        connect(edit, &QPushButton::clicked, this, [this, t] { wireTask(editTemplate(t)); });
        auto* quick = new QToolButton(card);
        quick->setObjectName(QStringLiteral("quickEdit"));
        MaterialIcon::apply(quick, QStringLiteral("tune"), 16);
        quick->setFixedSize(32, 28);
        ThemedStyle::set(quick, QStringLiteral("QToolButton{color:#1565c0;background:transparent;border:1px solid #90caf9;border-radius:6px;}"));
        connect(quick, &QToolButton::clicked, this, [this, t, sub] { wireTask(quickEditTemplate(t, sub)); });
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteTemplate"));
        MaterialIcon::apply(remove, QStringLiteral("delete"), 16);
        ThemedStyle::set(remove, QStringLiteral("QToolButton{color:#c62828;background:transparent;border:1px solid #e57373;border-radius:6px;}"));
        remove->setFixedSize(32, 28);
        connect(remove, &QToolButton::clicked, this, [this, t, sub] { wireTask(deleteTemplateInSub(t, sub)); });
        buttons->addWidget(quick);
        buttons->addWidget(remove);
    }
    column->addLayout(buttons);
    return card;
}

// Fetches one subcategory's templates and replaces its stored list, drawing the screen before and
// after. The other tasks here end with this call to show their result. Failure is not reported to
// the caller or the user: a list stored earlier simply stays as it was.
QCoro::Task<void> CategoryManageScreen::loadSubTemplates(qint64 subcategoryId)
{
    // One request per subcategory at a time. A second call for the same id returns at once; it
    // does not wait for the running one.
    if (state_.subcategoriesInFlight.count(subcategoryId))
        co_return;
    // The screen can be destroyed while the coroutine is suspended. The QPointer turns null in
    // that case, and it lives in the coroutine's frame, so it can be tested after the await when
    // touching a member could not be risked.
    QPointer<CategoryManageScreen> self = this;
    state_.subcategoriesInFlight.insert(subcategoryId);
    render();
    Json reply;
    bool ok = false;
    // Exceptions are swallowed so that control reaches the erase below. If one escaped, the id
    // would stay in the in-flight set, the busy bar would never go away and later loads of this
    // subcategory would return at the first check.
    try {
        auto fetching = AuthService::instance().getTemplatesBySubcategory(subcategoryId);
        reply = co_await fetching;
        ok = AdminReply::ok(reply);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Has to come before the final render(), since templateArea draws the busy bar for as long as
    // the id is in the set.
    state_.subcategoriesInFlight.erase(subcategoryId);
    // A category left meanwhile forgot its template lists; this one is not kept either.
    if (ok && state_.selectedCategory) {
        const Json list = AdminReply::objectsIn(reply, "templates");
        state_.templatesBySubcategory[subcategoryId].assign(list.begin(), list.end());
    }
    render();
}

// Goes one way only, from draft to published: the request is sent with a fixed true. Taking a
// template back to draft is done through the quick edit dialog's switch. The steps are confirm,
// publish, tell the user, then reload so the card is drawn from the new record.
QCoro::Task<void> CategoryManageScreen::setPublished(Json templ, Json subcategory)
{
    const qint64 id = catalogueTemplateId(templ);
    // catalogueTemplateId gives 0 for a record without a usable id, so such a template is dropped
    // before the user is asked anything.
    if (id <= 0)
        co_return;
    QPointer<CategoryManageScreen> self = this;
    auto asking = AdminConfirm::ask(this, QStringLiteral("Publish Template"),
                                    QStringLiteral("Make \"%1\" available to everyone?").arg(AdminReply::text(templ, "name")),
                                    QStringLiteral("Publish"), false);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto publishing = AuthService::instance().publishTemplate(true, id);
        const Json reply = co_await publishing;
        if (!self)
            co_return;
        if (!AdminReply::ok(reply)) {
            snack(AdminReply::message(reply, QStringLiteral("Could not update")), false);
            co_return;
        }
        snack(QStringLiteral("Template published"), true);
        auto reloading = loadSubTemplates(AdminReply::intByText(subcategory, "id"));
        co_await reloading;
    } catch (...) {
        // The exception may arrive after the screen has gone, so self is tested here as well
        // before snack() is called on it.
        if (self)
            snack(AdminReply::failureText(std::current_exception()), false);
    }
}

// Leaves the question and the request to askAndDelete and goes on only when that reports a
// deletion. The handed-over callable captures nothing but the id, so it needs neither the record
// nor the screen to stay alive.
QCoro::Task<void> CategoryManageScreen::deleteTemplateInSub(Json templ, Json subcategory)
{
    QPointer<CategoryManageScreen> self = this;
    const qint64 id = catalogueTemplateId(templ);
    auto deleting = askAndDelete(QStringLiteral("Delete Template"),
                                 QStringLiteral("Delete \"%1\"? This cannot be undone.").arg(AdminReply::text(templ, "name")),
                                 [id] { return AuthService::instance().deleteTemplate(id); });
    const bool deleted = co_await deleting;
    if (!self || !deleted)
        co_return;
    auto templates = loadSubTemplates(AdminReply::intByText(subcategory, "id"));
    co_await templates;
    if (!self)
        co_return;
    // Unlike publishing or quick editing, a deletion changes how many templates the subcategory
    // holds, so the page of subcategories is fetched again too. It follows the template reload,
    // and self is tested between the two because each await can outlive the screen.
    auto subs = reloadSubcategoriesAtPage();
    co_await subs;
}

// Opens the dialog and sleeps until it finishes, while saveQuickEdit runs separately for each
// press of Save. A refused save leaves the dialog open and this coroutine suspended; one that goes
// through ends in done(Accepted), which resumes it here.
QCoro::Task<void> CategoryManageScreen::quickEditTemplate(Json templ, Json subcategory)
{
    // One quick edit at a time: a second press while a dialog is still held does nothing.
    if (quickEdit_)
        co_return;
    QPointer<CategoryManageScreen> self = this;
    QPointer<TemplateQuickEditDialog> dialog = new TemplateQuickEditDialog(templ, this);
    quickEdit_ = dialog;
    connect(dialog, &TemplateQuickEditDialog::saveRequested, this, [this, dialog, templ] { wireTask(saveQuickEdit(dialog, templ)); });
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of the screen and can already have been deleted with it, hence the
    // test. deleteLater() rather than delete, because this code may be resumed from within the
    // dialog's own finished signal.
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    snack(QStringLiteral("Template updated"), true);
    auto reloading = loadSubTemplates(AdminReply::intByText(subcategory, "id"));
    co_await reloading;
}

// Sends name and keywords first, then the publication if it changed, and closes the dialog only
// when nothing failed. Both parameters are taken by value so that they live in the coroutine's
// frame across the awaits.
QCoro::Task<void> CategoryManageScreen::saveQuickEdit(QPointer<TemplateQuickEditDialog> dialog, Json templ)
{
    if (!dialog || dialog->saving())
        co_return;
    const QString name = dialog->nameField()->text().trimmed();
    // With a dialog open the snack shows in the dialog's window, where it can be read.
    const auto dialogSnack = [&dialog, this](const QString& text) {
        Notice::showError(dialog ? static_cast<QWidget*>(dialog.data()) : this, text);
    };
    // The length is taken after trimming, so " A " counts as 1 and is refused, while "TV" passes.
    // The test comes before setSaving(true), so the fields remain editable when it fails.
    if (name.size() < 2) {
        dialogSnack(QStringLiteral("Name must be at least 2 characters"));
        co_return;
    }
    const qint64 id = catalogueTemplateId(templ);
    TemplateForm form;
    form.name = name;
    form.keywords = dialog->keywordsField()->toPlainText().trimmed();
    // Locks the fields before the first request, so what is on screen stays equal to what was
    // sent, and a further call is turned away by the saving() test at the top.
    dialog->setSaving(true);
    QString failure;
    try {
        auto updating = AuthService::instance().updateTemplate(id, form);
        const Json reply = co_await updating;
        // Testing the dialog is enough to protect the screen as well: the screen is its parent, so
        // a living dialog means a living screen.
        if (!dialog)
            co_return;
        if (!AdminReply::ok(reply)) {
            failure = AdminReply::message(reply, QStringLiteral("Update failed"));
        } else if (dialog->live() != dialog->publishedAtOpening()) {
            // A refused publication is told and keeps the dialog: Save sends both again.
            auto publishing = AuthService::instance().publishTemplate(dialog->live(), id);
            // Reached only when the switch differs from its state at opening. Opened as draft and
            // set to live sends true, opened live and set to draft sends false, and an untouched
            // switch sends no second request.
            const Json published = co_await publishing;
            if (!dialog)
                co_return;
            if (!AdminReply::ok(published))
                failure = AdminReply::message(published, QStringLiteral("Could not update"));
        }
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
    }
    // Needed again here because an exception skips the checks inside the try block, and the dialog
    // may have gone while the failing request was under way.
    if (!dialog)
        co_return;
    dialog->setSaving(false);
    if (!failure.isEmpty()) {
        dialogSnack(failure);
        co_return;
    }
    dialog->done(QDialog::Accepted);
}

// Hands the full editor a shared, read-only copy of the record, then reloads if the editor reports
// a save. The subcategory to reload is read from state_ after the editor closes, so it is the one
// expanded at that time; with none expanded there is no strip to refresh.
QCoro::Task<void> CategoryManageScreen::editTemplate(Json templ)
{
    QPointer<CategoryManageScreen> self = this;
    TemplateEditorArgs args;
    args.existingTemplate = std::make_shared<const Json>(templ);
    auto opening = AdminScreenOpeners::openTemplateEditor(this, args);
    const bool saved = co_await opening;
    if (!self || !saved || !state_.expandedSubcategory)
        co_return;
    auto reloading = loadSubTemplates(*state_.expandedSubcategory);
    co_await reloading;
}

// Opens the same editor without an existing template, passing along the ids of the category and
// subcategory. The subcategory comes from the button's own record, not from what is expanded
// later, so the reload afterwards concerns the one the template was added from.
QCoro::Task<void> CategoryManageScreen::addTemplateForSub(Json subcategory)
{
    QPointer<CategoryManageScreen> self = this;
    TemplateEditorArgs args;
    if (state_.selectedCategory)
        args.categoryId = AdminReply::intByText(*state_.selectedCategory, "id");
    args.subcategoryId = AdminReply::intByText(subcategory, "id");
    auto opening = AdminScreenOpeners::openTemplateEditor(this, args);
    const bool saved = co_await opening;
    if (!self || !saved)
        co_return;
    auto templates = loadSubTemplates(AdminReply::intByText(subcategory, "id"));
    co_await templates;
    if (!self)
        co_return;
    auto subs = reloadSubcategoriesAtPage();
    co_await subs;
}

// Opens the chroma screen for the template's GFX file and reloads the expanded subcategory after a
// save. The card offers this only with a gfx_path, but the path and the id are tested again
// because the task relies on both.
QCoro::Task<void> CategoryManageScreen::rekeyGfx(Json templ)
{
    const qint64 id = catalogueTemplateId(templ);
    const QString gfx = AdminReply::text(templ, "gfx_path");
    if (id <= 0 || gfx.isEmpty()) {
        plainSnack(QStringLiteral("Is template me GFX nahi hai"));
        co_return;
    }
    QPointer<CategoryManageScreen> self = this;
    const QSize size = CategoryRules::templateSize(templ);
    AdminGfxChromaScreen::Args args;
    args.templateId = id;
    args.gfxPath = gfx;
    const QString name = AdminReply::text(templ, "name");
    // The fallback depends on the key being there, not on its content: a record without "name" is
    // titled "Template", while one with an empty name passes the empty text on.
    args.templateName = templ.contains("name") ? name : QStringLiteral("Template");
    args.width = size.width();
    args.height = size.height();
    auto opening = AdminScreenOpeners::openGfxChroma(this, args);
    const bool saved = co_await opening;
    if (!self || !saved || !state_.expandedSubcategory)
        co_return;
    auto reloading = loadSubTemplates(*state_.expandedSubcategory);
    co_await reloading;
}

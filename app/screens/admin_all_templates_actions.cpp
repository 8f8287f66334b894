// What the all-templates screen does to one template: the card's tap and menu, the two
// GFX conversions, editing, publishing, deleting and the preview.
#include "app/screens/admin_all_templates_screen.h"

#include "app/config/env.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_screen_openers.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/services/user_roles.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/luma_gfx_thumb.h"
#include "app/widgets/material_icon.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include "app/widgets/themed_style.h"

namespace {
// Key colours as plain 0xRRGGBB numbers, handed to quickConvert. The shades painted on the colour
// buttons in showColorPick (#00c853, #2962ff) are a separate choice, so changing how a button
// looks leaves the key untouched, and the other way round.
constexpr quint32 kAllTplGreen = 0x00FF00;
constexpr quint32 kAllTplBlue = 0x0000FF;

// Gives dialogs and editors a name to show: a template whose name is empty comes out as
// "Template".
QString allTplName(const nlohmann::ordered_json& templ)
{
    const QString name = AdminReply::text(templ, "name");
    return name.isEmpty() ? QStringLiteral("Template") : name;
}

// What the chroma screen needs of a template, with the GFX file already cached if it is.
AdminGfxChromaScreen::Args allTplChromaArgs(const nlohmann::ordered_json& templ, qint64 id, const QString& path)
{
    AdminGfxChromaScreen::Args args;
    args.templateId = id;
    args.gfxPath = path;
    args.templateName = allTplName(templ);
    // Two fallbacks are folded together here: a path that yields no URL is looked up as an empty
    // string, and a lookup that finds nothing leaves cachedFile empty. An empty cachedFile
    // therefore means that no local copy was found.
    args.cachedFile = GfxFileCacheService::cachedPathSync(id, Env::fileUrl(path).value_or(QString())).value_or(QString());
    return args;
}

} // namespace

// A tap leads to the colour choice for someone who may change the template and to the preview for
// everyone else. The rule is canChange, the same one that menuEntries and showPreview use, so the
// three stay in step.
void AdminAllTemplatesScreen::cardTapped(const Json& templ)
{
    if (canChange(templ, AuthService::instance().roles()))
        showColorPick(templ);
    else
        showPreview(templ);
}

// Builds the card menu as (value, text, enabled). The value becomes the action's object name and
// comes back to runMenuValue when the entry is chosen, so a value added or renamed here needs the
// same change there.
std::vector<std::tuple<QString, QString, bool>> AdminAllTemplatesScreen::menuEntries(const Json& templ) const
{
    const UserRoles roles = AuthService::instance().roles();
    // A template the user may not change gets one disabled line with an empty value. Even if that
    // value reached runMenuValue, it would match no branch there.
    if (!canChange(templ, roles))
        return {{QString(), QStringLiteral("Shared library — view only"), false}};
    std::vector<std::tuple<QString, QString, bool>> entries;
    entries.emplace_back(QStringLiteral("rekey"), isChroma(templ) ? QStringLiteral("Re-key GFX (Green/Blue)") : QStringLiteral("Convert GFX (Green/Blue)"), true);
    // An existing gfx_path_v3 changes just the wording. The entry stays enabled, so the file can
    // be made again.
    entries.emplace_back(QStringLiteral("mp4"), AdminReply::text(templ, "gfx_path_v3").trimmed().isEmpty() ? QStringLiteral("Make file smaller")
                                                                                                          : QStringLiteral("Smaller file (done)"),
                         true);
    entries.emplace_back(QStringLiteral("edit"), QStringLiteral("Edit"), true);
    entries.emplace_back(QStringLiteral("publish"), isPublished(templ) ? QStringLiteral("Move back to testing") : QStringLiteral("Publish"), true);
    // Roles that are neither admin nor reseller still get the four entries above, because
    // canChange turns away resellers alone. A reseller who gets this far holds the template's own
    // key.
    if (roles.isAdmin() || roles.isReseller())
        entries.emplace_back(QStringLiteral("delete"), QStringLiteral("Delete"), true);
    return entries;
}

// Maps a value from menuEntries to its action; an unknown value does nothing. Publishing passes
// the opposite of the state in templ, which is the card's copy of the record, so a draft is
// published and a published template goes back to testing.
void AdminAllTemplatesScreen::runMenuValue(const Json& templ, const QString& value)
{
    if (value == QLatin1String("rekey"))
        showColorPick(templ);
    else if (value == QLatin1String("mp4"))
        AppErrorHooks::runGuarded(openMp4Convert(templ));
    else if (value == QLatin1String("edit"))
        AppErrorHooks::runGuarded(editTemplate(templ));
    else if (value == QLatin1String("publish"))
        AppErrorHooks::runGuarded(setPublished(templ, !isPublished(templ)));
    else if (value == QLatin1String("delete"))
        AppErrorHooks::runGuarded(deleteTemplate(templ));
}

// Offers green, blue or the advanced screen. The call does not wait for an answer: the dialog is
// returned while open, and the choice arrives later in the button handlers. All three routes end
// in the chroma screen, with a preset colour through quickConvert or without one through rekeyGfx.
QDialog* AdminAllTemplatesScreen::showColorPick(const Json& templ)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("colorPickDialog"));
    // Closing also deletes the dialog, so the returned pointer is good just until then. The
    // deletion is deferred to the event loop, which is why a button's handler may close the dialog
    // it sits in.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const bool chroma = isChroma(templ);
    dialog->setWindowTitle(chroma ? QStringLiteral("Re-key GFX") : QStringLiteral("Convert GFX"));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle(), dialog);
    ThemedStyle::set(title, QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(title);
    auto* text = new QLabel(chroma ? QStringLiteral("Ye pehle se chroma hai. Naya colour chuno to dobara key ho jayega — server naya file "
                                                    "banayega, user ko auto-refresh milega.")
                                   : QStringLiteral("Background colour chuno — engine isi ko chroma-key karega. Pick karte hi Studio "
                                                    "editor khul jayega."),
                            dialog);
    text->setWordWrap(true);
    text->setFixedWidth(360);
    column->addWidget(text);
    auto* colours = new QHBoxLayout();
    // The handlers run long after this method has returned, when the reference templ may no longer
    // be valid, so they capture this copy.
    const Json t = templ;
    for (const auto& [label, colour, css] : {std::tuple{QStringLiteral("Green"), kAllTplGreen, QStringLiteral("#00c853")},
                                             std::tuple{QStringLiteral("Blue"), kAllTplBlue, QStringLiteral("#2962ff")}}) {
        auto* button = new QPushButton(label, dialog);
        // The object name comes from the label: "Green" gives "greenButton". Changing the visible
        // word changes the name too.
        button->setObjectName(label.toLower() + QStringLiteral("Button"));
        button->setMinimumHeight(56);
        ThemedStyle::set(button, QStringLiteral("QPushButton{background:%1;color:white;font-weight:700;border-radius:10px;}").arg(css));
        // The loop's bindings point into a temporary list that is gone when a button is clicked,
        // so the handler takes its colour as a value.
        const quint32 key = colour;
        connect(button, &QPushButton::clicked, this, [this, dialog, t, key] {
            dialog->close();
            AppErrorHooks::runGuarded(quickConvert(t, key));
        });
        colours->addWidget(button, 1);
    }
    column->addLayout(colours);
    auto* actions = new QHBoxLayout();
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
    auto* advanced = new QPushButton(QStringLiteral("Advanced…"), dialog);
    advanced->setObjectName(QStringLiteral("advancedButton"));
    // Same template, but rekeyGfx sets no quickColour, so no colour has been chosen in advance
    // when the chroma screen opens.
    connect(advanced, &QPushButton::clicked, this, [this, dialog, t] {
        dialog->close();
        AppErrorHooks::runGuarded(rekeyGfx(t));
    });
    actions->addWidget(cancel);
    actions->addWidget(advanced);
    column->addLayout(actions);
    dialog->open();
    return dialog;
}

// Shows a larger picture of the template, with Edit and Convert buttons for those who may change
// it. Like showColorPick it returns at once with an open dialog that deletes itself on closing.
QDialog* AdminAllTemplatesScreen::showPreview(const Json& templ)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("templatePreview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMaximumWidth(420);
    auto* column = new QVBoxLayout(dialog);
    auto* head = new QHBoxLayout();
    auto* name = new QLabel(allTplName(templ), dialog);
    // The name is data from a reply. Without this, QLabel would guess the format and draw a name
    // that holds tags as rich text.
    name->setTextFormat(Qt::PlainText);
    ThemedStyle::set(name, QStringLiteral("font-weight:700;"));
    head->addWidget(name, 1);
    head->addWidget(statusBadge(isChroma(templ), dialog));
    auto* close = new QToolButton(dialog);
    MaterialIcon::apply(close, QStringLiteral("close"), 18);
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, dialog, &QDialog::close);
    head->addWidget(close);
    column->addLayout(head);
    const QString gfxUrl = Env::fileUrl(AdminReply::text(templ, "gfx_path")).value_or(QString());
    const QString imagePath = AdminReply::text(templ, "image_path");
    const QString pictureUrl = imagePath.isEmpty() ? QString() : Env::fileUrl(imagePath).value_or(QString());
    QWidget* picture = nullptr;
    // An unconverted template is drawn from its GFX file through LumaGfxThumb, a chroma one from
    // its still picture. With no still picture an empty widget takes the place, so the dialog
    // keeps its shape.
    if (!isChroma(templ))
        picture = new LumaGfxThumb(asInt(templ.value("id", Json())), gfxUrl, pictureUrl, dialog);
    else if (!pictureUrl.isEmpty())
        picture = new CachedImage(pictureUrl, CachedImage::Fit::contain, dialog);
    else
        picture = new QWidget(dialog);
    picture->setFixedSize(380, 304);
    column->addWidget(picture);
    // The check is needed here as well as in cardTapped, because a card's zoom button opens the
    // preview without looking at the user's rights.
    if (canChange(templ, AuthService::instance().roles())) {
        const Json t = templ;
        auto* buttons = new QHBoxLayout();
        auto* edit = new QPushButton(QStringLiteral("✎  Edit"), dialog);
        edit->setObjectName(QStringLiteral("previewEdit"));
        connect(edit, &QPushButton::clicked, this, [this, dialog, t] {
            dialog->close();
            AppErrorHooks::runGuarded(editTemplate(t));
        });
        auto* convert = new QPushButton(QStringLiteral("🎨  Convert GFX"), dialog);
        convert->setObjectName(QStringLiteral("previewConvert"));
        ThemedStyle::set(convert, QStringLiteral("QPushButton{background:#1565c0;color:white;border-radius:6px;padding:6px 12px;}"));
        // Convert leads to the colour choice first, just as a tap on the card does, rather than
        // straight to a conversion.
        connect(convert, &QPushButton::clicked, this, [this, dialog, t] {
            dialog->close();
            showColorPick(t);
        });
        buttons->addWidget(edit, 1);
        buttons->addWidget(convert, 1);
        column->addLayout(buttons);
    }
    dialog->open();
    return dialog;
}

// Opens the chroma screen with the colour already chosen and refreshes when it is done. The record
// is taken by value because a coroutine's reference parameter could dangle once it suspends.
// Without a positive id or a GFX path it ends silently, whereas rekeyGfx shows a message.
QCoro::Task<void> AdminAllTemplatesScreen::quickConvert(Json templ, quint32 keyColour)
{
    const qint64 id = asInt(templ.value("id", Json()));
    const QString path = AdminReply::text(templ, "gfx_path");
    if (id <= 0 || path.isEmpty())
        co_return;
    // The screen may be destroyed while the coroutine waits. The QPointer then reads as null, and
    // no member may be touched after the wait without testing it.
    QPointer<AdminAllTemplatesScreen> self = this;
    AdminGfxChromaScreen::Args args = allTplChromaArgs(templ, id, path);
    args.quickColour = keyColour;
    auto opening = AdminScreenOpeners::openGfxChroma(this, args);
    const bool changed = co_await opening;
    // The refresh runs even when nothing changed. In that case it skips the badge and just reloads
    // the lists.
    if (self)
        refreshAfterConvert(templ, changed);
}

// The advanced route: the same steps as quickConvert, but with no quickColour, and with a message
// when the template has no usable id or GFX path.
QCoro::Task<void> AdminAllTemplatesScreen::rekeyGfx(Json templ)
{
    const qint64 id = asInt(templ.value("id", Json()));
    const QString path = AdminReply::text(templ, "gfx_path");
    if (id <= 0 || path.isEmpty()) {
        snack(QStringLiteral("This template has no GFX"), false);
        co_return;
    }
    QPointer<AdminAllTemplatesScreen> self = this;
    const AdminGfxChromaScreen::Args args = allTplChromaArgs(templ, id, path);
    auto opening = AdminScreenOpeners::openGfxChroma(this, args);
    const bool changed = co_await opening;
    if (self)
        refreshAfterConvert(templ, changed);
}

// Finds the stored record so that a caller can patch it in place. The pointer goes into a list in
// templates_ that a reload replaces or a category change clears, so use it at once and never hold
// it across a co_await. Null means the subcategory is not loaded or no longer holds the template.
AdminAllTemplatesScreen::Json* AdminAllTemplatesScreen::record(qint64 templateId, qint64 subcategoryId)
{
    const auto found = templates_.find(subcategoryId);
    if (found == templates_.end())
        return nullptr;
    for (Json& t : found->second)
        if (asInt(t.value("id", Json())) == templateId)
            return &t;
    return nullptr;
}

// Brings the lists up to date after a conversion: it patches the stored record when something
// changed, then reloads from the backend. The patch shows up because fillRow compares the records'
// full content and rebuilds the row.
void AdminAllTemplatesScreen::refreshAfterConvert(const Json& templ, bool changed)
{
    const qint64 sub = asInt(templ.value("subcategory_id", Json()));
    // The card reads "CHROMA" at once, before the reload answers.
    if (changed)
        if (Json* r = record(asInt(templ.value("id", Json())), sub)) {
            (*r)["gfx_key_type"] = "chroma";
            render();
        }
    // The reload is forced, since the list is normally in memory already and an unforced
    // loadSubTemplates would return at once.
    if (sub >= 1) {
        AppErrorHooks::runGuarded(loadSubTemplates(sub, true));
        return;
    }
    // With no subcategory id in the record, each loaded subcategory is reloaded. The ids are
    // copied first so that the loop does not walk templates_ while the loads it starts may alter
    // it.
    std::vector<qint64> loaded;
    for (const auto& [id, list] : templates_)
        loaded.push_back(id);
    for (qint64 id : loaded)
        AppErrorHooks::runGuarded(loadSubTemplates(id, true));
}

// Opens the MP4 conversion on gfx_path_v2 if there is one, otherwise on gfx_path. With v2 empty
// and gfx_path "a.mp4", filePath is "a.mp4" and isAnimationFile is true; with v2 set, the v2 file
// is used and the flag is false.
QCoro::Task<void> AdminAllTemplatesScreen::openMp4Convert(Json templ)
{
    const qint64 id = asInt(templ.value("id", Json()));
    const QString colourFile = AdminReply::text(templ, "gfx_path_v2");
    const QString source = colourFile.isEmpty() ? AdminReply::text(templ, "gfx_path") : colourFile;
    if (id <= 0 || source.isEmpty())
        co_return;
    QPointer<AdminAllTemplatesScreen> self = this;
    AdminGfxMp4ConvertScreen::Args args;
    args.templateId = id;
    args.displayName = allTplName(templ);
    args.filePath = source;
    args.existingV3Path = AdminReply::text(templ, "gfx_path_v3");
    args.isAnimationFile = colourFile.isEmpty();
    auto opening = AdminScreenOpeners::openGfxMp4Convert(this, args);
    const bool saved = co_await opening;
    const qint64 sub = asInt(templ.value("subcategory_id", Json()));
    // The list is reloaded only after a save, and forced because it is already loaded.
    if (self && saved && sub > 0)
        AppErrorHooks::runGuarded(loadSubTemplates(sub, true));
}

QCoro::Task<void> AdminAllTemplatesScreen::editTemplate(Json templ)
{
    QPointer<AdminAllTemplatesScreen> self = this;
    TemplateEditorArgs args;
    // The editor gets its own shared, read-only copy, which stays valid whatever happens to the
    // card or the lists meanwhile. addTemplate leaves this field unset to start a new template.
    args.existingTemplate = std::make_shared<const Json>(templ);
    auto opening = AdminScreenOpeners::openTemplateEditor(this, args);
    const bool saved = co_await opening;
    const qint64 sub = asInt(templ.value("subcategory_id", Json()));
    if (self && saved && sub > 0)
        AppErrorHooks::runGuarded(loadSubTemplates(sub, true));
}

// Asks first, then sends the change and patches the stored record if the backend agrees. There are
// two waits, for the answer and for the reply, and the screen may vanish during either, so self is
// tested after both.
QCoro::Task<void> AdminAllTemplatesScreen::setPublished(Json templ, bool publish)
{
    const qint64 id = asInt(templ.value("id", Json()));
    if (id <= 0)
        co_return;
    QPointer<AdminAllTemplatesScreen> self = this;
    const QString name = AdminReply::text(templ, "name");
    auto asking = publish ? AdminConfirm::ask(this, QStringLiteral("Publish Template"),
                                              QStringLiteral("Make \"%1\" available to everyone?").arg(name), QStringLiteral("Publish"), false)
                          : AdminConfirm::ask(this, QStringLiteral("Move Back to Testing"),
                                              QStringLiteral("Hide \"%1\" from everyone? Only test accounts will see it. Nothing is deleted.").arg(name),
                                              QStringLiteral("Move to Testing"), false);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto sending = AuthService::instance().publishTemplate(publish, id);
        const Json reply = co_await sending;
        if (!self)
            co_return;
        const bool ok = AdminReply::ok(reply);
        // The record is looked up only now, because the lists may have been replaced during the
        // waits. If the category was changed meanwhile, nothing is found and just the message
        // appears.
        if (ok)
            if (Json* r = record(id, asInt(templ.value("subcategory_id", Json())))) {
                (*r)["is_published"] = publish;
                // The changed flag is part of the content that fillRow compares, so the row is
                // rebuilt and its draft line comes or goes.
                render();
            }
        snack(AdminReply::message(reply, ok ? QStringLiteral("Updated") : QStringLiteral("Could not update")), ok);
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), false);
    }
}

// Asks, deletes on the backend and then drops the record from the list in memory, with no reload.
// The id is checked after the question, so a record without a positive id ends here quietly even
// after a yes.
QCoro::Task<void> AdminAllTemplatesScreen::deleteTemplate(Json templ)
{
    QPointer<AdminAllTemplatesScreen> self = this;
    auto asking = AdminConfirm::ask(this, QStringLiteral("Delete Template"),
                                    QStringLiteral("Delete \"%1\" permanently?").arg(AdminReply::text(templ, "name")), QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    const qint64 id = asInt(templ.value("id", Json()));
    if (!self || !yes || id <= 0)
        co_return;
    try {
        auto deleting = AuthService::instance().deleteTemplate(id);
        const Json reply = co_await deleting;
        if (!self)
            co_return;
        const bool ok = AdminReply::ok(reply);
        // The outcome is told before the list is touched, for success and refusal alike. After a
        // refusal the list stays as it was.
        snack(AdminReply::message(reply, ok ? QStringLiteral("Deleted") : QStringLiteral("Failed")), ok);
        if (!ok)
            co_return;
        const auto found = templates_.find(asInt(templ.value("subcategory_id", Json())));
        if (found != templates_.end()) {
            auto& list = found->second;
            // Ids are compared as text, so id 42 is matched as "42". Each matching record goes,
            // should the list hold the same id twice.
            list.erase(std::remove_if(list.begin(), list.end(), [id](const Json& t) { return AdminReply::text(t, "id") == QString::number(id); }),
                       list.end());
        }
        // Redraws the row with its lower count. A row emptied this way reads "No templates" or,
        // under a filter, disappears.
        render();
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), false);
    }
}

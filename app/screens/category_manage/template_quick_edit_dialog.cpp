/*
 * Builds the form for one template and keeps its widgets in step with the live switch and the
 * saving flag. The record is read once, during construction; from then on the widgets hold the
 * values, and the owner reads them back through the accessors. Pressing Save merely emits
 * saveRequested. The receiver does the work: it calls setSaving(true) around its requests,
 * setSaving(false) when they end, and done(Accepted) on success.
 */
#include "app/screens/category_manage/template_quick_edit_dialog.h"

#include "app/screens/category_manage/category_rules.h"
#include "app/services/admin_reply.h"
#include "app/widgets/material_icon.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

// publishedAtOpening_ is fixed here and not updated by the switch, so the saving code can compare
// it with live() and tell whether publication has to be sent at all.
TemplateQuickEditDialog::TemplateQuickEditDialog(const Json& templ, QWidget* parent)
    : QDialog(parent)
    , publishedAtOpening_(CategoryRules::isPublished(templ))
{
    setObjectName(QStringLiteral("quickEditDialog"));
    setWindowTitle(QStringLiteral("Quick Edit"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout();
    heading->addWidget(MaterialIcon::themedLabel(QStringLiteral("tune"), 22, QStringLiteral("#1565c0"), this));
    auto* title = new QLabel(QStringLiteral("Quick Edit"), this);
    ThemedStyle::set(title, QStringLiteral("font-size:18px;font-weight:700;"));
    heading->addWidget(title, 1);
    column->addLayout(heading);

    auto* content = new QWidget(this);
    content->setFixedWidth(360);
    auto* fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    // Each field keeps its name above it, also once it holds text.
    auto caption = [content](const QString& text, const QString& name) {
        auto* label = new QLabel(text, content);
        label->setObjectName(name);
        ThemedStyle::set(label, QStringLiteral("font-size: 11px; color: #616161;"));
        return label;
    };
    fields->addWidget(caption(QStringLiteral("Template Name"), QStringLiteral("nameCaption")));
    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(MaterialIcon::themedLabel(QStringLiteral("title"), 18, QStringLiteral("#616161"), content));
    name_ = new QLineEdit(AdminReply::text(templ, "name"), content);
    name_->setObjectName(QStringLiteral("nameField"));
    name_->setPlaceholderText(QStringLiteral("Template Name"));
    nameRow->addWidget(name_, 1);
    fields->addLayout(nameRow);
    fields->addWidget(caption(QStringLiteral("Search keywords"), QStringLiteral("keywordsCaption")));
    auto* keywordsRow = new QHBoxLayout();
    keywordsRow->addWidget(MaterialIcon::themedLabel(QStringLiteral("search"), 18, QStringLiteral("#616161"), content), 0, Qt::AlignTop);
    keywords_ = new QPlainTextEdit(AdminReply::text(templ, "keywords"), content);
    keywords_->setObjectName(QStringLiteral("keywordsField"));
    keywords_->setPlaceholderText(QStringLiteral("breaking, election, ब्रेकिंग"));
    keywords_->setFixedHeight(62);
    keywordsRow->addWidget(keywords_, 1);
    fields->addLayout(keywordsRow);

    auto* publication = new QFrame(content);
    publication->setObjectName(QStringLiteral("publicationRow"));
    ThemedStyle::set(publication, QStringLiteral("#publicationRow{background:#f1f4f8;border-radius:8px;}"));
    auto* row = new QHBoxLayout(publication);
    liveIcon_ = MaterialIcon::label(QString(), 18, QString(), publication);
    row->addWidget(liveIcon_);
    liveText_ = new QLabel(publication);
    liveText_->setObjectName(QStringLiteral("publicationText"));
    row->addWidget(liveText_, 1);
    live_ = new QCheckBox(publication);
    live_->setObjectName(QStringLiteral("liveSwitch"));
    // Set before the signal is connected, so showPublication() does not run while the form is half
    // built. The call at the end of the constructor draws the first state, which a draft would
    // need anyway: an unchecked box set to unchecked emits nothing.
    live_->setChecked(publishedAtOpening_);
    connect(live_, &QCheckBox::toggled, this, [this] { showPublication(); });
    row->addWidget(live_);
    fields->addWidget(publication);
    column->addWidget(content);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // Calls done() directly, because reject(), the usual way to cancel a dialog, is overridden to
    // do nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("saveButton"));
    // Enter in the name field presses Save. In the keywords box Enter still starts a new line, as
    // that editor handles the key itself.
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (!saving_)
            emit saveRequested();
    });
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    showPublication();
}

bool TemplateQuickEditDialog::live() const
{
    return live_->isChecked();
}

// Derives icon, text and colour from the switch alone, so the row cannot drift from what live()
// returns. An unchecked switch gives "visibility_off" and an orange "DRAFT".
void TemplateQuickEditDialog::showPublication()
{
    const bool on = live_->isChecked();
    const QString colour = on ? QStringLiteral("#2e7d32") : QStringLiteral("#e65100");
    liveIcon_->setText(on ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
    ThemedStyle::set(liveIcon_, QStringLiteral("color:%1;").arg(colour));
    liveText_->setText(on ? QStringLiteral("LIVE") : QStringLiteral("DRAFT"));
    ThemedStyle::set(liveText_, QStringLiteral("color:%1;font-weight:700;").arg(colour));
}

// QDialog sends Escape and the window's close button through this method, and it ignores a close
// event when the dialog is still visible afterwards. done() does not pass through here, so it
// still closes.
void TemplateQuickEditDialog::reject()
{
    // Escape does not close it: only "Cancel" or a save that went through.
}

// Locks or frees the whole form around a request. Cancel is locked as well, which together with
// the empty reject() keeps the user from closing the dialog mid-save; a caller that fails must
// therefore pass false again, or the form stays stuck.
void TemplateQuickEditDialog::setSaving(bool saving)
{
    saving_ = saving;
    name_->setEnabled(!saving);
    keywords_->setEnabled(!saving);
    live_->setEnabled(!saving);
    cancel_->setEnabled(!saving);
    save_->setEnabled(!saving);
    save_->setText(saving ? QStringLiteral("…") : QStringLiteral("Save"));
}

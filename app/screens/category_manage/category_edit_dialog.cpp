/*
 * Builds the add and edit form for a category or subcategory and holds what the user enters until
 * the owning screen reads it. The constructor fills the widgets from the stored record, or from an
 * empty object when adding. Date and picture picks go through replaceable functions shared by the
 * whole process, then into members that the small display methods redraw from. Pressing save emits
 * a signal and nothing more: the receiver reads the fields, runs the request and reports progress
 * through setSaving.
 */
#include "app/screens/category_manage/category_edit_dialog.h"

#include "app/config/app_theme.h"
#include "app/screens/category_manage/category_rules.h"
#include "app/services/admin_reply.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/material_icon.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// Empty by default, which makes pickImage use the real file dialog. The static lives for the whole
// process, so a replacement affects every dialog until it is set back to an empty function.
CategoryEditDialog::Picker& categoryPickerSeam()
{
    static CategoryEditDialog::Picker seam;
    return seam;
}

// Works like the picture seam: while it is empty, pickDate opens the calendar dialog.
CategoryEditDialog::DatePicker& categoryDateSeam()
{
    static CategoryEditDialog::DatePicker seam;
    return seam;
}

// A cancelled dialog and a file that cannot be opened both give nullopt, so the caller cannot tell
// them apart. The whole file is read into memory and its name is kept without the directory.
std::optional<CategoryEditDialog::Picked> pickCategoryPicture(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Pick Image"), QString(),
                                                      QStringLiteral("Images (*.webp *.jpg *.jpeg *.png *.gif)"));
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CategoryEditDialog::Picked{QFileInfo(path).fileName(), file.readAll()};
}

// Blocks in a modal dialog and gives nullopt unless the user accepts. The calendar belongs to the
// local dialog, so its date is read before the function returns.
std::optional<QDate> pickCategoryDate(QWidget* parent, QDate start)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Event Date"));
    auto* column = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(start);
    DialogStyle::themeCalendar(calendar);
    column->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking a day, or pressing Enter on it, accepts at once, just as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return calendar->selectedDate();
}

QLabel* editCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, QStringLiteral("font-size:12px;color:#616161;"));
    return label;
}

} // namespace

// Passing an empty function brings the real file dialog back.
void CategoryEditDialog::setPickerForTesting(Picker picker)
{
    categoryPickerSeam() = std::move(picker);
}

void CategoryEditDialog::setDatePickerForTesting(DatePicker picker)
{
    categoryDateSeam() = std::move(picker);
}

// A record means edit and nullopt means add. For a plain category the keyword, date and home-page
// widgets are not created, so their pointers and accessors stay null.
CategoryEditDialog::CategoryEditDialog(Kind kind, std::optional<Json> record, const QString& categoryName, QWidget* host)
    : TapOutsideOverlay(host)
    , kind_(kind)
    , record_(std::move(record))
{
    setObjectName(kind == Kind::category ? QStringLiteral("categoryDialog") : QStringLiteral("subcategoryDialog"));
    setCardWidth(420);
    // Lets an add run through the same field reads as an edit. It is a named local because source
    // may refer to it for the rest of the constructor.
    const Json empty = Json::object();
    const Json& source = record_ ? *record_ : empty;
    const bool sub = kind == Kind::subcategory;
    auto* column = cardColumn();
    auto* title = new QLabel(QStringLiteral("%1 %2").arg(editing() ? QStringLiteral("Edit") : QStringLiteral("Add"),
                                                        sub ? QStringLiteral("Subcategory") : QStringLiteral("Category")),
                             card());
    ThemedStyle::set(title, QStringLiteral("font-size:18px;font-weight:700;"));
    column->addWidget(title);

    if (sub) {
        auto* box = new QFrame(card());
        box->setObjectName(QStringLiteral("categoryBox"));
        // The selector names the box, so its background and radius do not spread to the labels
        // inside it.
        ThemedStyle::set(box, QStringLiteral("#categoryBox{background:#e8eef7;border-radius:8px;}"));
        auto* row = new QHBoxLayout(box);
        row->addWidget(MaterialIcon::themedLabel(QStringLiteral("category"), 18, QStringLiteral("#1565c0"), box));
        auto* text = new QLabel(QStringLiteral("Category: ") + categoryName, box);
        // The category name is stored data, so it is shown literally even if it contains markup.
        text->setTextFormat(Qt::PlainText);
        row->addWidget(text, 1);
        column->addWidget(box);
    }

    column->addWidget(editCaption(QStringLiteral("Name"), card()));
    name_ = new QLineEdit(AdminReply::text(source, "name"), card());
    name_->setObjectName(QStringLiteral("nameField"));
    column->addWidget(name_);

    if (sub) {
        column->addWidget(editCaption(QStringLiteral("Search keywords"), card()));
        keywords_ = new QPlainTextEdit(AdminReply::text(source, "keywords"), card());
        keywords_->setObjectName(QStringLiteral("keywordsField"));
        keywords_->setPlaceholderText(QStringLiteral("election, voting, चुनाव"));
        keywords_->setFixedHeight(62);
        column->addWidget(keywords_);
    }

    column->addWidget(editCaption(QStringLiteral("Sort Order"), card()));
    // A missing or null sort_order starts as 0, so the field is prefilled for a new record too.
    const QString sortText = source.contains("sort_order") && !source["sort_order"].is_null() ? AdminReply::text(source, "sort_order")
                                                                                             : QStringLiteral("0");
    sort_ = new QLineEdit(sortText, card());
    sort_->setObjectName(QStringLiteral("sortField"));
    // This is a hint for on-screen keyboards and does not stop other characters from being typed.
    // The text is interpreted when the save reads it.
    sort_->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(sort_);

    if (sub) {
        // At most one of date_ and unreadDate_ holds something. A stored value that does not read
        // as a date keeps its raw text, so saving an edit to another field does not wipe it.
        date_ = CategoryRules::eventDate(source);
        if (!date_)
            unreadDate_ = AdminReply::text(source, "event_date");
        column->addWidget(editCaption(QStringLiteral("Event Date"), card()));
        auto* field = new ClickFrame([this] { pickDate(); }, card());
        field->setObjectName(QStringLiteral("dateField"));
        ThemedStyle::set(field, QStringLiteral("#dateField{border:1px solid #bdbdbd;border-radius:6px;}"));
        auto* row = new QHBoxLayout(field);
        row->setContentsMargins(10, 4, 4, 4);
        dateText_ = new QLabel(field);
        dateText_->setTextFormat(Qt::PlainText);
        row->addWidget(dateText_, 1);
        dateAction_ = new QToolButton(field);
        dateAction_->setObjectName(QStringLiteral("dateAction"));
        dateAction_->setAutoRaise(true);
        // One button has two jobs, matching the icon showDate gives it: it clears when a date or
        // unread text is present, and picks otherwise.
        connect(dateAction_, &QToolButton::clicked, this, [this] {
            if (date_ || !unreadDate_.isEmpty())
                clearDate();
            else
                pickDate();
        });
        row->addWidget(dateAction_);
        column->addWidget(field);
        // Must come after both the label and the button exist, because showDate tests the label
        // alone before using both.
        showDate();

        showOnHome_ = new QCheckBox(QStringLiteral("Show on Home"), card());
        showOnHome_->setObjectName(QStringLiteral("showOnHomeSwitch"));
        showOnHome_->setChecked(CategoryRules::showOnHome(source));
        column->addWidget(showOnHome_);
        column->addWidget(editCaption(QStringLiteral("Feature this subcategory on the home tab"), card()));
    }

    image_ = new QPushButton(card());
    image_->setObjectName(QStringLiteral("imageButton"));
    // An outlined button with an image icon: the dialog's one filled button is the save.
    image_->setProperty("variant", QStringLiteral("outlined"));
    image_->setIcon(MaterialIcon::roleIcon(QStringLiteral("image"), &ThemeColors::primary));
    // A stored picture changes the button text but is not previewed; the preview stays hidden
    // until a new file is picked.
    image_->setText(!AdminReply::text(source, "image_path").isEmpty() ? QStringLiteral("Change Image") : QStringLiteral("Pick Image"));
    connect(image_, &QPushButton::clicked, this, [this] { pickImage(); });
    column->addWidget(image_);
    preview_ = new QLabel(card());
    preview_->setObjectName(QStringLiteral("imagePreview"));
    preview_->setFixedHeight(60);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->hide();
    column->addWidget(preview_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), card());
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel_, &QPushButton::clicked, this, [this] { dismissQuietly(); });
    save_ = new QPushButton(editing() ? QStringLiteral("Update") : QStringLiteral("Create"), card());
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setDefault(true);
    ThemedStyle::set(save_, QStringLiteral("QPushButton{background:#1565c0;color:white;border-radius:6px;padding:6px 16px;}"
                                        "QPushButton:disabled{background:#90a4ae;}"));
    // The dialog stays open here. The receiver closes it after success, so a refused save keeps
    // the input.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (!saving_)
            emit saveRequested();
    });
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
}

// Both sources are empty after clearDate and for a plain category, so the result is then an empty
// string.
QString CategoryEditDialog::eventDateToSend() const
{
    if (date_)
        return CategoryRules::dateText(*date_);
    return unreadDate_;
}

void CategoryEditDialog::showDate()
{
    // A plain category has no date row, so there is nothing to draw.
    if (!dateText_)
        return;
    // Unread text counts as a value: it is shown as stored and gets the clear button. The grey
    // hint appears when both members are empty.
    const bool has = date_ || !unreadDate_.isEmpty();
    dateText_->setText(date_ ? CategoryRules::dateText(*date_) : has ? unreadDate_ : QStringLiteral("No date selected"));
    ThemedStyle::set(dateText_, has ? QString() : QStringLiteral("color:#9e9e9e;"));
    MaterialIcon::apply(dateAction_, has ? QStringLiteral("close") : QStringLiteral("calendar_today"), 18);
    dateAction_->setToolTip(has ? QStringLiteral("Clear date") : QStringLiteral("Pick date"));
}

void CategoryEditDialog::pickDate()
{
    // With no readable date, including when unread text is shown, the calendar starts on today.
    const QDate start = date_.value_or(QDate::currentDate());
    const auto picked = categoryDateSeam() ? categoryDateSeam()(this, start) : pickCategoryDate(this, start);
    // Cancelling or an invalid date leaves the current value untouched.
    if (picked && picked->isValid())
        setDate(*picked);
}

// Drops the unread text so that the old value cannot come back if the date is cleared later.
void CategoryEditDialog::setDate(const QDate& date)
{
    date_ = date;
    unreadDate_.clear();
    showDate();
}

void CategoryEditDialog::clearDate()
{
    date_.reset();
    unreadDate_.clear();
    showDate();
}

// Cancelling or choosing an empty file keeps the earlier pick.
void CategoryEditDialog::pickImage()
{
    const auto picked = categoryPickerSeam() ? categoryPickerSeam()(this) : pickCategoryPicture(this);
    if (!picked || picked->bytes.isEmpty())
        return;
    QPointer<CategoryEditDialog> self = this;
    const Picked file = *picked;
    // The file is captured by value because the local result is gone when the timer fires. Until
    // then picked() still returns the earlier choice.
    QTimer::singleShot(50, this, [self, file] {
        if (!self)
            return;
        self->picked_ = file;
        self->showPicked();
    });
}

// Needs picked_ to be set. Bytes that Qt cannot decode stay picked and the button shows their
// name; the preview step is skipped. The height of 60 matches the label, so a 1200 by 600 picture
// becomes 120 by 60.
void CategoryEditDialog::showPicked()
{
    image_->setText(picked_->fileName);
    QPixmap picture;
    if (picture.loadFromData(picked_->bytes)) {
        preview_->setPixmap(picture.scaledToHeight(60, Qt::SmoothTransformation));
        preview_->show();
    }
}

// Disabling the button blocks a second save while one runs. The text restored afterwards has to
// match the one chosen in the constructor.
void CategoryEditDialog::setSaving(bool saving)
{
    saving_ = saving;
    save_->setEnabled(!saving);
    save_->setText(saving ? QStringLiteral("…") : editing() ? QStringLiteral("Update") : QStringLiteral("Create"));
}

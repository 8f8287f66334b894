/*
 * Builds the sheet's widgets once, then drives them through redraw(), which derives the picture,
 * button labels and busy page from thumb_, working_ and busy_. An upload runs from the picked file
 * through pickStudio(), seedComposite() and the studio editor to logoForm() and the Member call,
 * while removal and the minimum size go straight to their calls. The three operations refuse to
 * start while busy_ is set or the id is not positive. They send through their own copies of the
 * Member and Snack, and check a QPointer after a wait before touching the sheet again.
 */
#include "app/screens/agency_logo_sheet.h"

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/frame_forge_service.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

namespace {

// One picker serves the whole process. The function-local static is built on first use and starts
// empty, which pickLogoFile() takes as the sign to use the platform's dialog.
AgencyLogoSheet::FilePicker& logoFilePicker()
{
    static AgencyLogoSheet::FilePicker picker;
    return picker;
}

QString pickLogoFile(QWidget* parent)
{
    if (logoFilePicker())
        return logoFilePicker()(parent);
    // Name patterns are case-sensitive on some platforms, hence the upper-case forms. A file
    // reached through "All files" goes on too, as a clip unless isImageExt() knows its suffix.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Pick a logo picture or clip"), QDir::homePath(),
                                        QStringLiteral("Pictures and videos (*.png *.jpg *.jpeg *.webp *.gif *.mp4 *.mov *.webm *.mkv "
                                                       "*.PNG *.JPG *.JPEG *.WEBP *.GIF *.MP4 *.MOV);;All files (*)"));
}

// Throws instead of returning an empty array, so a file that cannot be opened is not sent as an
// empty upload. pickUpload() catches this and shows it as a message.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Could not read " + QFileInfo(path).fileName().toStdString());
    return file.readAll();
}

} // namespace

// The lambdas capture nothing and get the id with each call, so a copied Member still works after
// the sheet that held it is gone.
AgencyLogoSheet::Member AgencyLogoSheet::directoryMember()
{
    return {[](qint64 id, const AgencyLogo& logo) { return AuthService::instance().adminUploadAgencyLogo(id, logo); },
            [](qint64 id) { return AuthService::instance().adminDeleteAgencyLogo(id); },
            [](qint64 id, int scale) { return AuthService::instance().adminSetAgencyLogoMinScale(id, scale); }};
}

// The minimum-size call here takes the scale before the id, the reverse of the directory's. The
// lambda hides that, so callers keep to Member's order of id first.
AgencyLogoSheet::Member AgencyLogoSheet::subAgencyMember()
{
    return {[](qint64 id, const AgencyLogo& logo) { return AuthService::instance().setSubAgencyLogo(id, logo); },
            [](qint64 id) { return AuthService::instance().deleteSubAgencyLogo(id); },
            [](qint64 id, int scale) { return AuthService::instance().setSubAgencyLogoMinScale(scale, id); }};
}

bool AgencyLogoSheet::isImageExt(const QString& path)
{
    // The file name's own suffix: a dot in a folder name decides nothing.
    static const QStringList stills = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp")};
    // Only the part after the last dot counts: "logo.final.PNG" gives "png" and is a still. A gif
    // is not in the list and is therefore handled as a clip.
    return stills.contains(QFileInfo(path).suffix().toLower());
}

StudioData AgencyLogoSheet::seedComposite(const QString& path, bool still, int rotation, double durationSec)
{
    StudioData data;
    data.fgPath = path;
    data.fgIsImage = still;
    // A length of 0.1 seconds or less counts as unknown. A still arrives with 0 and gets 5.0,
    // while a clip of 3.2 seconds keeps 3.2.
    data.fgDurationSec = durationSec > 0.1 ? durationSec : 5.0;
    data.fgRotationMeta = still ? 0 : rotation;
    data.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0.0};
    data.chroma = StudioChroma{};
    // Keying starts switched on for clips only; the colour is filled in either way.
    data.chroma.enabled = !still;
    data.chroma.color = 0xFF00FF00u;
    data.chroma.chromaMattePreview = false;
    return data;
}

// The change applies to all sheets from the next pick on, since they share the one static picker.
void AgencyLogoSheet::setFilePicker(FilePicker picker)
{
    logoFilePicker() = std::move(picker);
}

QCoro::Task<std::optional<StudioData>> AgencyLogoSheet::pickStudio(QWidget* owner)
{
    // `owner` is a raw pointer that may die during the dialog or the probe, so it is tested
    // through this guard before each further use.
    QPointer<QWidget> alive = owner;
    const QString path = pickLogoFile(owner);
    // The platform dialog runs its own event loop, so the owner can be gone here even though the
    // coroutine has not suspended yet.
    if (path.isEmpty() || !alive)
        co_return std::nullopt;
    const bool still = isImageExt(path);
    int rotation = 0;
    double duration = 0;
    if (!still) {
        auto probing = FrameForgeService::extractFrame(path);
        const std::optional<FrameForgeService::Frame> frame = co_await probing;
        // A probe without a frame does not end the pick: rotation and duration stay 0, and
        // seedComposite() then falls back to 5.0 seconds.
        if (frame) {
            rotation = frame->rotation;
            duration = frame->duration;
        }
    }
    if (!alive)
        co_return std::nullopt;
    StudioEditorScreen::Request request;
    request.data = seedComposite(path, still, rotation, duration);
    request.canvasWidth = 500;
    request.canvasHeight = 500;
    request.logoMode = true;
    auto editing = StudioEditorScreen::open(owner, request);
    std::optional<StudioData> result = co_await editing;
    co_return result;
}

// Forgiving, unlike saveMinScale(): "150" becomes 100, "-5" becomes 0, and "abc", "12.5" or a
// number too large for an int becomes 0, so a bad field does not stop an upload.
int AgencyLogoSheet::uploadMinScale(const QString& field)
{
    bool parsed = false;
    const int value = field.trimmed().toInt(&parsed);
    return parsed ? std::clamp(value, 0, 100) : 0;
}

AgencyLogo AgencyLogoSheet::logoForm(const StudioData& composite, int minScale)
{
    AgencyLogo logo;
    const QString path = composite.fgPath;
    // Both separators are looked for on every platform. With neither present the result is -1, and
    // mid(0) below keeps the whole path as the name.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    logo.image = MultipartFileData{path.mid(slash + 1), readWhole(path)};
    // A thumbnail that is unset, empty or no longer on disk is simply left out; one that exists
    // but cannot be opened makes readWhole() throw.
    if (composite.thumb && !composite.thumb->isEmpty() && QFileInfo::exists(*composite.thumb))
        logo.thumbnail = MultipartFileData{QStringLiteral("thumb.png"), readWhole(*composite.thumb)};
    logo.isImage = composite.fgIsImage;
    logo.durationSeconds = composite.keptDurationSec();
    logo.minScale = minScale;
    logo.studioJson = QString::fromStdString(composite.toJson().dump());
    return logo;
}

// The id is read from record_, not from the moved-from parameter, so record_ must stay declared
// before id_ in the class. The record has to be a JSON object, because value() throws on other
// types.
AgencyLogoSheet::AgencyLogoSheet(QWidget* owner, Json record, Member member, Snack snack)
    : BottomSheet(owner, {0.80, 0.4, 1.0}),
      owner_(owner),
      record_(std::move(record)),
      id_(AdminReply::intByTruncation(record_.value("id", Json()))),
      member_(std::move(member)),
      snack_(std::move(snack))
{
    setObjectName(QStringLiteral("agencyLogoSheet"));
    // working_ stays unset for a record without a logo path, so that "no logo" is not confused
    // with an empty path.
    const QString path = AdminReply::text(record_, "agency_logo_path");
    if (!path.isEmpty())
        working_ = path;
    thumb_ = AdminReply::text(record_, "agency_logo_thumb_path");

    auto* column = body();
    column->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->addWidget(plainLabel(QStringLiteral("🖼"), card(), QStringLiteral("font-size: 22px;")));
    const QString name = AdminReply::text(record_, "name");
    head->addWidget(plainLabel((name.isEmpty() ? QStringLiteral("Agency") : name) + QStringLiteral(" — Logo"), card(),
                               QStringLiteral("font-size: 18px; font-weight: 700;"), QStringLiteral("logoTitle")),
                    1);
    column->addLayout(head);
    auto* note = plainLabel(QStringLiteral("This logo is fixed for the agency and ALL its reporters. They can move / resize it but cannot replace it."),
                            card(), QStringLiteral("color: #757575; font-size: 12px;"));
    note->setWordWrap(true);
    column->addWidget(note);

    // Page 0 is the "no picture" sign and page 1 the picture. redraw() selects them by index, so
    // the order of the addWidget() calls matters.
    preview_ = new QStackedWidget(card());
    preview_->setObjectName(QStringLiteral("logoPreview"));
    preview_->setFixedSize(160, 160);
    ThemedStyle::set(preview_, QStringLiteral("#logoPreview { border: 1px solid #cfd8dc; border-radius: 12px; background: #fafafa; }"));
    // The "no picture" sign as a flat silhouette in a muted ink: the colour emoji would
    // draw it in its own warning red, as if something had failed.
    auto* none = new QLabel(preview_);
    none->setObjectName(QStringLiteral("logoNoPicture"));
    none->setAlignment(Qt::AlignCenter);
    ThemedStyle::follow(none, [none] {
        none->setPixmap(GlyphIcons::pixmapOf(QStringLiteral("🚫"), 44, AppTheme::ink(QColor(0x78, 0x90, 0x9c))));
    });
    none->setToolTip(QStringLiteral("No picture"));
    preview_->addWidget(none);
    picture_ = new CachedImage(QString(), CachedImage::Fit::contain, preview_);
    preview_->addWidget(picture_);
    column->addWidget(preview_, 0, Qt::AlignHCenter);

    auto* sizeRow = new QHBoxLayout();
    auto* sizeColumn = new QVBoxLayout();
    sizeColumn->setSpacing(2);
    sizeColumn->addWidget(plainLabel(QStringLiteral("Minimum logo size (%)"), card(), QStringLiteral("color: #546e7a; font-size: 12px;")));
    auto* fieldRow = new QHBoxLayout();
    minScale_ = new QLineEdit(QString::number(AdminReply::intByTruncation(record_.value("agency_logo_min_scale", Json()))), card());
    minScale_->setObjectName(QStringLiteral("logoMinScale"));
    minScale_->setPlaceholderText(QStringLiteral("0 = no limit"));
    minScale_->setMinimumHeight(34);
    fieldRow->addWidget(minScale_, 1);
    fieldRow->addWidget(plainLabel(QStringLiteral("%"), card(), QStringLiteral("color: #546e7a;")));
    sizeColumn->addLayout(fieldRow);
    auto* sizeNote = plainLabel(QStringLiteral("Agency & reporters cannot make the logo smaller than this."), card(),
                                QStringLiteral("color: #757575; font-size: 11px;"));
    sizeNote->setWordWrap(true);
    sizeColumn->addWidget(sizeNote);
    sizeRow->addLayout(sizeColumn, 1);
    update_ = new QPushButton(QStringLiteral("Update"), card());
    update_->setObjectName(QStringLiteral("logoMinScaleUpdate"));
    connect(update_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(saveMinScale()); });
    sizeRow->addWidget(update_, 0, Qt::AlignTop);
    column->addLayout(sizeRow);

    // Page 0 holds the buttons and page 1 the spinner, again chosen by index in redraw(). Changing
    // the page takes upload and removal out of reach while an operation runs.
    actions_ = new QStackedWidget(card());
    auto* buttons = new QWidget(actions_);
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    // Created without a text; redraw() labels it "Upload" or "Replace" depending on whether there
    // is a picture.
    upload_ = new QPushButton(buttons);
    upload_->setObjectName(QStringLiteral("logoUpload"));
    upload_->setMinimumHeight(42);
    ThemedStyle::set(upload_, QStringLiteral("QPushButton { background: #1565c0; color: white; border-radius: 10px; font-weight: 600; }"));
    connect(upload_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(pickUpload()); });
    buttonColumn->addWidget(upload_);
    remove_ = new QPushButton(QStringLiteral("🗑  Remove logo"), buttons);
    remove_->setObjectName(QStringLiteral("logoRemove"));
    remove_->setFlat(true);
    remove_->setProperty("variant", "text");
    ThemedStyle::set(remove_, QStringLiteral("QPushButton { color: #c62828; font-weight: 600; border: none; padding: 6px; }"));
    connect(remove_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(remove()); });
    buttonColumn->addWidget(remove_);
    buttonColumn->addStretch(1);
    actions_->addWidget(buttons);
    actions_->addWidget(Spinner::centredPage(actions_));
    column->addWidget(actions_, 1);
    // Has to come last, as it uses the preview, the picture and all three buttons.
    redraw();
}

QString AgencyLogoSheet::previewUrl() const
{
    // The thumbnail wins over the logo path. A successful upload or removal clears thumb_,
    // otherwise the old picture would go on covering the new state.
    const QString path = !thumb_.isEmpty() ? thumb_ : working_.value_or(QString());
    return Env::fileUrl(path).value_or(QString());
}

void AgencyLogoSheet::redraw()
{
    const QString url = previewUrl();
    // The address is set only when it differs, so a redraw for a busy change leaves the picture
    // alone. When there is none, the old one stays in the hidden page.
    if (!url.isEmpty() && picture_->url() != url)
        picture_->setUrl(url);
    preview_->setCurrentIndex(url.isEmpty() ? 0 : 1);
    upload_->setText(url.isEmpty() ? QStringLiteral("⬆  Upload logo") : QStringLiteral("⬆  Replace logo"));
    remove_->setVisible(!url.isEmpty());
    update_->setEnabled(!busy_);
    actions_->setCurrentIndex(busy_ ? 1 : 0);
}

void AgencyLogoSheet::setBusy(bool on)
{
    busy_ = on;
    redraw();
}

QCoro::Task<void> AgencyLogoSheet::pickUpload()
{
    if (busy_ || id_ <= 0)
        co_return;
    QPointer<AgencyLogoSheet> self = this;
    auto picking = pickStudio(owner_);
    const std::optional<StudioData> composite = co_await picking;
    // busy_ is tested again because it is not set during picking: a removal or a size change may
    // have started while the editor was open.
    if (!self || busy_ || !composite || composite->fgPath.isEmpty())
        co_return;
    // These copies live in the coroutine's frame, so the call and its message can finish after the
    // sheet is destroyed.
    const Snack snack = snack_;
    const Member member = member_;
    const qint64 id = id_;
    setBusy(true);
    // The file may have been moved or deleted while the editor was open. This path must clear
    // busy_ itself, as it leaves before the common end.
    if (!QFileInfo::exists(composite->fgPath)) {
        snack(QStringLiteral("Logo file not found"), true);
        setBusy(false);
        co_return;
    }
    // Read before the request suspends, since the field belongs to the sheet and stays editable
    // during the upload.
    const int minScale = uploadMinScale(minScale_->text());
    try {
        // `logo` is passed to the call by reference and must outlive the wait, which it does as a
        // local of this coroutine. If a file cannot be read, nothing is sent.
        const AgencyLogo logo = logoForm(*composite, minScale);
        auto sending = member.upload(id, logo);
        const Json reply = co_await sending;
        if (!AdminReply::ok(reply)) {
            snack(AdminReply::message(reply, QStringLiteral("Upload failed")), true);
        } else {
            const QString path = AdminReply::text(reply, "logo_path");
            if (self) {
                // A successful reply without a path leaves working_ unset, so the preview returns
                // to the "no picture" sign.
                working_ = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
                thumb_.clear();
                record_["agency_logo_path"] = path.isEmpty() ? Json() : Json(path.toStdString());
                record_["agency_logo_min_scale"] = minScale;
            }
            snack(QStringLiteral("Logo updated"), false);
        }
    } catch (...) {
        snack(AdminReply::failureText(std::current_exception()), true);
    }
    if (self)
        self->setBusy(false);
}

// The reply decides what happens: working_, thumb_ and the record's path are cleared only on
// success, so a refused removal keeps the current picture.
QCoro::Task<void> AgencyLogoSheet::remove()
{
    if (busy_ || id_ <= 0)
        co_return;
    QPointer<AgencyLogoSheet> self = this;
    const Snack snack = snack_;
    const Member member = member_;
    setBusy(true);
    try {
        auto sending = member.remove(id_);
        const Json reply = co_await sending;
        if (AdminReply::ok(reply)) {
            if (self) {
                working_.reset();
                thumb_.clear();
                record_["agency_logo_path"] = Json();
            }
            snack(QStringLiteral("Logo removed"), false);
        } else {
            snack(AdminReply::message(reply, QStringLiteral("Failed")), true);
        }
    } catch (...) {
        snack(AdminReply::failureText(std::current_exception()), true);
    }
    if (self)
        self->setBusy(false);
}

QCoro::Task<void> AgencyLogoSheet::saveMinScale()
{
    if (busy_ || id_ <= 0)
        co_return;
    bool parsed = false;
    int value = minScale_->text().trimmed().toInt(&parsed);
    // Text that is not a whole number joins the out-of-range values, so one test below rejects
    // "abc", "-5" and "150" alike. busy_ is not set yet, so returning there needs no clean-up.
    if (!parsed)
        value = -1;
    const Snack snack = snack_;
    if (value < 0 || value > 100) {
        snack(QStringLiteral("Enter a size between 0 and 100."), true);
        co_return;
    }
    QPointer<AgencyLogoSheet> self = this;
    const Member member = member_;
    setBusy(true);
    try {
        auto sending = member.minScale(id_, value);
        const Json reply = co_await sending;
        if (AdminReply::ok(reply)) {
            if (self)
                record_["agency_logo_min_scale"] = value;
            // Zero is a valid entry that means no limit, hence the separate wording; 40 gives
            // "Minimum size set to 40%".
            snack(value > 0 ? QStringLiteral("Minimum size set to %1%").arg(value) : QStringLiteral("Minimum size removed"), false);
        } else {
            snack(AdminReply::message(reply, QStringLiteral("Failed")), true);
        }
    } catch (...) {
        snack(AdminReply::failureText(std::current_exception()), true);
    }
    if (self)
        self->setBusy(false);
}

// The arguments are taken by value and moved on into the sheet, so nothing refers to the caller's
// objects while it is open.
QCoro::Task<void> AgencyLogoSheet::open(QWidget* owner, Json record, Member member, Snack snack)
{
    auto shown = BottomSheet::run(new AgencyLogoSheet(owner, std::move(record), std::move(member), std::move(snack)));
    co_await shown;
}

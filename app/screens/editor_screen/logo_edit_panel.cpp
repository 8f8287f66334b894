/*
 * Shows and edits the global logo: an empty state with a picker, or settings for size, visibility
 * and position. Position and size go through the project model, visibility goes to the current
 * step, and the logo's files and record belong to the GlobalLogoState singleton. A picked file is
 * prepared and probed, composed in the studio screen, then stored by applyStudioLogo; editing an
 * existing composite joins the same path at composeInStudio. The rights taken at construction
 * decide which controls exist. Changes are reported through changed(), and refresh() rebuilds the
 * body from current state. The asynchronous steps hold the panel through a QPointer and test it
 * after suspending, because it can be closed meanwhile.
 */
#include "app/screens/editor_screen/logo_edit_panel.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/models/project_defaults_service.h"
#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/models/studio_data.h"
#include "app/models/video_file_item.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/screens/editor_screen/overlay_math.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/frame_forge_service.h"
#include "app/models/global_logo_state.h"
#include "app/services/picked_media_store.h"
#include "app/services/user_roles.h"
#include "app/config/reseller_registry.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/unified_picker_sheet.h"

namespace {

const QString kLogoPanelTag = QStringLiteral("Editor");

// Deletes a logo file only inside the application's files folder (resolved paths, so a
// stored ".." or a link out of it never passes).
void removeLogoFileInsideFiles(const std::optional<QString>& path)
{
    if (path && !path->isEmpty() && ProjectDefaultsService::isInsideFolder(*path, AppDirs::files()))
        QFile::remove(*path);
}

// Awaits a write of the logo record and turns a false result into a log line, so callers carry on
// with the logo in memory even when the file was not written.
QCoro::Task<void> logoPanelLogMeta(QCoro::Task<bool> write)
{
    const bool ok = co_await std::move(write);
    if (!ok)
        AppLogger::warn(kLogoPanelTag, QStringLiteral("[Logo] the logo record was not written to the defaults file"));
}

// Both conditions must hold: the reseller check and a step that came from a template. The
// visibility switch is then left out.
bool logoLockedFor(const StepData& step) { return ResellerRegistry::isBrisquel() && !step.templateId.isEmpty(); }

} // namespace

// Copies the role answers into a plain struct, so the panel keeps one consistent set of rights for
// its lifetime; a later role change needs a new panel.
LogoEditPanel::Rights LogoEditPanel::rightsOf(const UserRoles& roles)
{
    Rights r;
    r.userType = roles.userType();
    r.managed = roles.isAgencyLogoManaged();
    r.locked = roles.isAgencyLogoLocked();
    r.blocked = roles.isAgencyLogoBlocked();
    r.minScalePercent = roles.agencyLogoMinScale();
    return r;
}

LogoEditPanel::LogoEditPanel(OverlayPanelContext context, QWidget* parent)
    : LogoEditPanel(std::move(context), rightsOf(EditorSeams::current().userRoles()), parent)
{
}

// Takes the rights directly, without asking EditorSeams; the other constructor ends up here as
// well.
LogoEditPanel::LogoEditPanel(OverlayPanelContext context, Rights rights, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), rights_(std::move(rights))
{
    setObjectName(QStringLiteral("logoEditPanel"));
    build();
}

void LogoEditPanel::changed()
{
    if (context_.onChanged)
        context_.onChanged();
}

// The lower bound for the size slider, setScale and the correction in refresh(); all three must
// use the same value, or the slider could offer sizes that are then raised.
double LogoEditPanel::minScale() const { return OverlayMath::logoMinScale(rights_.locked, rights_.minScalePercent); }
int LogoEditPanel::scaleSteps() const { return OverlayMath::logoScaleSteps(minScale()); }

QString LogoEditPanel::displayName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the last extension is cut: "clip.final.mp4" shows as "clip.final". A leading dot, as in
    // ".logo", or no dot at all leaves the name whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString LogoEditPanel::sizeText(qint64 bytes)
{
    // From 1048576 bytes on the text is in MB with one decimal, so 1572864 gives "1.5 MB". Below
    // that it is whole KB: 1536 gives "2 KB", and a missing file of size 0 gives "0 KB".
    if (bytes > 1048575)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(std::lround(double(bytes) / 1024.0)) + QStringLiteral(" KB");
}

// The header is built once. Only the holder under it is refilled, so body_ must exist before
// refresh() is called.
void LogoEditPanel::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("🎞"), this));
    header->addWidget(new QLabel(QStringLiteral("<b>Logo</b>"), this));
    header->addStretch(1);
    header->addWidget(overlayCloseButton(this, QStringLiteral("logoPanelClose"), context_.onClose));
    column->addLayout(header);
    auto* holder = new QWidget(this);
    body_ = new QVBoxLayout(holder);
    body_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder, 1);
    refresh();
}

void LogoEditPanel::refresh()
{
    // Nudges and presets call refresh() from the click of a button inside this body, so the old
    // widgets have to outlive the signal that is still running.
    clearLayoutLater(body_);
    const GlobalLogoState& logo = GlobalLogoState::instance();
    QWidget* holder = body_->parentWidget();
    if (!logo.logoPath || logo.logoPath->isEmpty()) {
        body_->addWidget(buildEmpty(holder), 1);
        return;
    }
    // A locked account's minimum size holds from the moment the panel shows.
    if (project().logoScale() < minScale())
        project().writeCurrentPos(std::nullopt, std::nullopt, minScale());
    body_->addWidget(buildSettings(holder), 1);
}

// Three cases: an unmanaged user gets the pick button, a managed and blocked one is told whom to
// contact, and a managed but not blocked one reads that the admin sets the logo.
QWidget* LogoEditPanel::buildEmpty(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("logoEmpty"));
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    // Returns the label so that a caller can style it further, as the icon line does.
    auto centred = [&](const QString& text, const QString& name) {
        auto* label = new QLabel(text, box);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    centred(rights_.blocked ? QStringLiteral("🔒") : QStringLiteral("🎞"), QStringLiteral("logoEmptyIcon"))->setStyleSheet(QStringLiteral("font-size: 40px;"));
    centred(QStringLiteral("<b>%1</b>").arg(rights_.blocked ? QStringLiteral("Logo not available") : QStringLiteral("No logo added")),
            QStringLiteral("logoEmptyTitle"));
    if (!rights_.managed) {
        centred(QStringLiteral("Pick an image or video (green screen)"), QStringLiteral("logoEmptyHint"));
        auto* pick = new QPushButton(QStringLiteral("Pick Logo"), box);
        pick->setObjectName(QStringLiteral("logoPickButton"));
        connect(pick, &QPushButton::clicked, this, [this] { pickLogo(); });
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(pick);
        row->addStretch(1);
        column->addLayout(row);
    } else if (rights_.blocked) {
        centred(rights_.userType == QLatin1String("reporter")
                    ? QStringLiteral("No logo has been set for you yet.\nPlease contact your agency to add it.")
                    : QStringLiteral("No logo has been set for you yet.\nPlease contact the admin to add it."),
                QStringLiteral("logoManagedText"));
    } else {
        centred(QStringLiteral("Your logo is set by your admin."), QStringLiteral("logoManagedText"));
    }
    column->addStretch(2);
    return box;
}

// Fills the controls from the state at this moment. Apart from the size text, which follows the
// slider, they show outside changes only after the next refresh().
QWidget* LogoEditPanel::buildSettings(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("logoSettings"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget(scroll);
    auto* column = new QVBoxLayout(box);
    const GlobalLogoState& logo = GlobalLogoState::instance();
    const QString path = logo.logoPath.value_or(QString());

    auto* logoRow = new QHBoxLayout;
    auto* thumb = new QLabel(box);
    thumb->setObjectName(QStringLiteral("logoThumb"));
    thumb->setFixedSize(44, 44);
    thumb->setAlignment(Qt::AlignCenter);
    // An image logo is its own preview and anything else uses the stored thumbnail, as does an
    // image whose file is gone. The pixmap stays null when nothing could be loaded, and an emoji
    // stands in.
    QPixmap picture;
    if (logo.logoIsImage && QFileInfo::exists(path))
        picture.load(path);
    else if (logo.logoThumbnailPath && QFileInfo::exists(*logo.logoThumbnailPath))
        picture.load(*logo.logoThumbnailPath);
    if (picture.isNull())
        thumb->setText(logo.logoIsImage ? QStringLiteral("🖼") : QStringLiteral("🎬"));
    else
        thumb->setPixmap(picture.scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logoRow->addWidget(thumb);
    // The label is rich text, so the file name is escaped; a name containing "<" or "&" would
    // otherwise be read as markup.
    auto* facts = new QLabel(QStringLiteral("<b>%1</b><br><span style='font-size:11px'>%2 · %3</span>")
                                 .arg(displayName(path).toHtmlEscaped(),
                                      logo.logoIsImage ? QStringLiteral("Image") : QStringLiteral("Video"),
                                      sizeText(QFileInfo(path).size())),
                             box);
    facts->setObjectName(QStringLiteral("logoFacts"));
    logoRow->addWidget(facts, 1);
    if (!rights_.locked) {
        auto* remove = new QToolButton(box);
        remove->setObjectName(QStringLiteral("logoDelete"));
        remove->setText(QStringLiteral("🗑"));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this] { removeLogo(); });
        logoRow->addWidget(remove);
    }
    column->addLayout(logoRow);

    auto* buttons = new QHBoxLayout;
    const bool agencyOrReporter = rights_.userType == QLatin1String("agency") || rights_.userType == QLatin1String("reporter");
    // Only a logo made in the studio has a composition to reopen, and agencies and reporters do
    // not get to change theirs.
    if (logo.isStudio() && !agencyOrReporter) {
        auto* edit = new QPushButton(QStringLiteral("Edit"), box);
        edit->setObjectName(QStringLiteral("logoEditButton"));
        connect(edit, &QPushButton::clicked, this, [this] { editStudioLogo(); });
        buttons->addWidget(edit);
    }
    if (rights_.managed) {
        auto* set = new QLabel(QStringLiteral("Set by admin"), box);
        set->setObjectName(QStringLiteral("logoSetByAdmin"));
        buttons->addWidget(set);
    } else {
        auto* replace = new QPushButton(QStringLiteral("Replace"), box);
        replace->setObjectName(QStringLiteral("logoReplaceButton"));
        connect(replace, &QPushButton::clicked, this, [this] { pickLogo(); });
        buttons->addWidget(replace);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    const double m = minScale();
    const double scale = project().logoScale();
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Size"), box));
    sizeRow->addStretch(1);
    auto* sizeValue = new QLabel(QString::number(std::lround(scale * 100)) + QStringLiteral("%"), box);
    sizeValue->setObjectName(QStringLiteral("logoSizeValue"));
    sizeRow->addWidget(sizeValue);
    column->addLayout(sizeRow);
    // QSlider holds integers only, so it counts divisions between the minimum and 1.0, and this
    // object converts both ways.
    const SliderScale sizeScale{m, 1.0, scaleSteps()};
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QStringLiteral("logoSizeSlider"));
    slider->setRange(0, sizeScale.divisions);
    // Set before the signal is connected, so building the panel does not write a scale back. The
    // clamp needs m to be at most 1.0.
    slider->setValue(sizeScale.toStep(std::clamp(scale, m, 1.0)));
    // The text is read back from the project instead of from the step, because setScale may raise
    // the value. There is no refresh() here: it would replace the slider while the user is
    // dragging it.
    connect(slider, &QSlider::valueChanged, this, [this, sizeScale, sizeValue](int step) {
        setScale(sizeScale.fromStep(step));
        sizeValue->setText(QString::number(std::lround(project().logoScale() * 100)) + QStringLiteral("%"));
    });
    column->addWidget(slider);

    const StepData& step = context_.step();
    if (!logoLockedFor(step)) {
        auto* visible = new QCheckBox(QStringLiteral("Show logo in this step"), box);
        visible->setObjectName(QStringLiteral("logoVisibleSwitch"));
        visible->setChecked(step.logoVisible);
        // Asks the context for the step again on each toggle instead of keeping the reference from
        // build time, so the write goes to the step that is current then.
        connect(visible, &QCheckBox::toggled, this, [this](bool on) {
            context_.step().logoVisible = on;
            changed();
        });
        column->addWidget(visible);
    }

    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(new QLabel(QStringLiteral("Position"), box));
    positionRow->addStretch(1);
    auto* steps = new QComboBox(box);
    steps->setObjectName(QStringLiteral("logoNudgeStep"));
    for (int px : {5, 10, 20, 50, 100})
        steps->addItem(QStringLiteral("%1px").arg(px), px);
    // nudgeStep_ lives in the panel, so the choice survives the rebuild after each nudge.
    // `activated` fires only on a user's choice, not on this call.
    steps->setCurrentIndex(steps->findData(nudgeStep_));
    connect(steps, qOverload<int>(&QComboBox::activated), this, [this, steps](int i) { nudgeStep_ = steps->itemData(i).toInt(); });
    positionRow->addWidget(steps);
    column->addLayout(positionRow);

    auto* padRow = new QHBoxLayout;
    auto* pad = new QGridLayout;
    // Each entry holds the direction name that nudge() understands, the mark on the button, and
    // its row and column in a 3 x 3 grid.
    const std::tuple<QString, QString, int, int> arrows[] = {
        {QStringLiteral("up"), QStringLiteral("▲"), 0, 1},     {QStringLiteral("left"), QStringLiteral("◀"), 1, 0},
        {QStringLiteral("centre"), QStringLiteral("◎"), 1, 1}, {QStringLiteral("right"), QStringLiteral("▶"), 1, 2},
        {QStringLiteral("down"), QStringLiteral("▼"), 2, 1},
    };
    for (const auto& [name, mark, r, c] : arrows) {
        auto* arrow = new QToolButton(box);
        arrow->setObjectName(QStringLiteral("logoNudge_") + name);
        arrow->setText(mark);
        connect(arrow, &QToolButton::clicked, this, [this, name = name] { nudge(name); });
        pad->addWidget(arrow, r, c);
    }
    padRow->addLayout(pad);
    auto* presetColumn = new QVBoxLayout;
    presetColumn->addWidget(new QLabel(QStringLiteral("Presets"), box));
    auto* presets = new QGridLayout;
    // The letters index into the same array of places: "TR" is row 0 and column 2, which gives y
    // 0.15 and x 0.85.
    const char* rows = "TMB";
    const char* cols = "LCR";
    const double places[] = {0.15, 0.5, 0.85};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QString label = QString(QLatin1Char(rows[r])) + QLatin1Char(cols[c]);
            auto* preset = new QPushButton(label, box);
            preset->setObjectName(QStringLiteral("logoPreset_") + label);
            preset->setCheckable(true);
            // Both axes must lie within 0.05 of the place: x 0.52 still lights the centre column,
            // 0.56 does not. The places are 0.35 apart, so at most one button is checked.
            preset->setChecked(std::abs(project().logoPosX() - places[c]) < 0.05 && std::abs(project().logoPosY() - places[r]) < 0.05);
            // A chip's narrow padding: the filled button's 24 px sides left the two
            // letters cut in a 40 px cell.
            preset->setProperty("variant", "chip");
            preset->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 0; }"));
            preset->setFixedWidth(40);
            // The coordinates are captured by value because `places` is gone by the time of a
            // click.
            connect(preset, &QPushButton::clicked, this, [this, x = places[c], y = places[r]] { applyPreset(x, y); });
            presets->addWidget(preset, r, c);
        }
    }
    presetColumn->addLayout(presets);
    padRow->addLayout(presetColumn);
    padRow->addStretch(1);
    column->addLayout(padRow);
    column->addStretch(1);
    scroll->setWidget(box);
    return scroll;
}

// ---------------------------------------------------------------- size and place

void LogoEditPanel::afterPositionEdit()
{
    // The clamp comes first so that the position saved for this ratio is the corrected one.
    project().clampLogoInsideCanvas();
    project().saveLogoPositionForCurrentRatio();
    changed();
}

void LogoEditPanel::setScale(double scale)
{
    // No position is passed, only a scale. The lower bound is applied here as well, so it holds
    // for callers other than the slider.
    project().writeCurrentPos(std::nullopt, std::nullopt, std::max(scale, minScale()));
    afterPositionEdit();
}

void LogoEditPanel::nudge(const QString& direction)
{
    ProjectModel& p = project();
    // An absolute place, so the chosen nudge step plays no part.
    if (direction == QLatin1String("centre")) {
        p.writeCurrentPos(0.5, 0.5);
        p.saveLogoPositionForCurrentRatio();
        changed();
        refresh();
        return;
    }
    // A step counts thousandths of the canvas on both axes: "10px" moves the logo by 0.01, from
    // 0.50 to 0.51. Y grows downwards, so "up" subtracts.
    const double s = nudgeStep_ / 1000.0;
    double x = p.logoPosX();
    double y = p.logoPosY();
    if (direction == QLatin1String("up"))
        y -= s;
    else if (direction == QLatin1String("down"))
        y += s;
    else if (direction == QLatin1String("left"))
        x -= s;
    else if (direction == QLatin1String("right"))
        x += s;
    p.writeCurrentPos(x, y);
    afterPositionEdit();
    // Rebuilds the body so that the checked preset follows the new position.
    refresh();
}

void LogoEditPanel::applyPreset(double posX, double posY)
{
    project().writeCurrentPos(posX, posY);
    changed();
    // A checkable button flips itself when clicked, so clicking the active preset would leave it
    // unchecked; the rebuild sets the checks from the position again.
    refresh();
}

// ---------------------------------------------------------------- picking

void LogoEditPanel::pickLogo()
{
    // Agencies and reporters are stopped here whatever the buttons offered. The notice is an
    // optional hook; without it the call simply ends.
    if (rights_.userType == QLatin1String("agency") || rights_.userType == QLatin1String("reporter")) {
        if (auto& notice = OverlayPanelSeams::current().notice)
            notice(this,
                   rights_.userType == QLatin1String("reporter") ? QStringLiteral("Your logo is managed by your agency.")
                                                                 : QStringLiteral("Your logo is managed by the admin."),
                   3000);
        return;
    }
    // The lambda captures nothing and takes the panel as a parameter, because parameters are
    // copied into the coroutine frame, while captures would die with the lambda object when
    // pickLogo returns.
    auto run = [](QPointer<LogoEditPanel> self) -> QCoro::Task<void> {
        auto pick = OverlayPanelSeams::current().pickMedia(self, PickerMode::media, false);
        std::vector<VideoFileItem> items = co_await pick;
        // The picker may outlast the panel, so the pointer is tested before the selection is
        // handed on.
        if (!self)
            co_return;
        auto handle = self->onLogoMediaSelected(std::move(items));
        co_await handle;
    };
    runReported(run(QPointer<LogoEditPanel>(this)), this, "[Logo]");
}

QCoro::Task<void> LogoEditPanel::onLogoMediaSelected(std::vector<VideoFileItem> items)
{
    QPointer<LogoEditPanel> self(this);
    if (items.empty())
        co_return;
    // Only the first item is used; a logo is a single file.
    const VideoFileItem item = items.front();
    auto gifTest = PickedMediaStore::isGif(item.path, item.name);
    const bool gif = co_await gifTest;
    // A GIF may be flagged as an image but is handled as a video, so it does not count as a still.
    const bool still = item.isImage && !gif;
    QString path = item.path;
    std::optional<QColor> key;
    if (still) {
        auto keep = PickedMediaStore::keepImage(path, QStringLiteral("logo"), true);
        path = co_await keep;
    } else if (gif) {
        auto readable = PickedMediaStore::readableCopy(path);
        const std::optional<QString> copy = co_await readable;
        if (!copy || !self)
            co_return;
        auto ask = OverlayPanelSeams::current().askGifBackground(self, *copy);
        // No colour means that the question was dismissed, and the whole pick is dropped with the
        // current logo untouched.
        key = co_await ask;
        if (!key || !self)
            co_return;
        auto convert = convertGifWithBackground(*copy, *key, AppDirs::files());
        const std::optional<QString> mp4 = co_await convert;
        if (!self)
            co_return;
        if (!mp4) {
            if (auto& notice = OverlayPanelSeams::current().notice)
                notice(self, QStringLiteral("Could not prepare the GIF. Please try again."), 4000);
            co_return;
        }
        // From here on the GIF is an ordinary video; the probe below reads the converted file, not
        // the picked one.
        path = *mp4;
    }
    if (!self)
        co_return;

    int rotation = 0;
    double duration = 0, width = 0, height = 0;
    // The probe may fail or find nothing. The zeros set above then stand, and the fallbacks below
    // supply the aspect and duration.
    try {
        auto probe = FrameForgeService::extractFrame(path);
        const std::optional<FrameForgeService::Frame> frame = co_await probe;
        if (frame) {
            rotation = frame->rotation;
            duration = frame->duration;
            width = frame->width;
            height = frame->height;
        }
    } catch (const std::exception& e) {
        AppLogger::warn(kLogoPanelTag, QStringLiteral("[Logo] probe failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // The double modulo also handles negative angles: -90 gives -90, then 90, and 270 gives 90
    // too, so both swap the sides. 180 gives 0 and leaves them.
    if (((rotation % 180) + 180) % 180 == 90)
        std::swap(width, height);
    const QSize box = OverlayMath::logoStudioBox(width, height);
    // A box without height would divide by zero, so it counts as square.
    const double aspect = box.height() < 1 ? 1.0 : double(box.width()) / box.height();
    // Written as a negation so that NaN takes the fallback too. An item of 3200 ms gives 3.2 s,
    // and one without a duration gets 5 s.
    if (!(duration > 0.1))
        duration = item.durationMs < 1 ? 5.0 : item.durationMs / 1000.0;

    StudioData data;
    data.fgPath = path;
    data.fgIsImage = still;
    data.fgDurationSec = duration;
    data.fgRotationMeta = rotation;
    data.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0.0};
    data.chroma = StudioChroma{};
    // Keying starts switched on for videos and GIFs and off for still images.
    data.chroma.enabled = gif || !still;
    // A GIF is keyed on the very colour it was flattened onto, which is set on that path or the
    // function has already returned. Everything else starts from opaque green, in the same ARGB
    // layout that rgba() gives.
    data.chroma.color = gif ? key->rgba() : 0xFF00FF00u;
    auto studio = composeInStudio(data, box, true, aspect);
    co_await studio;
}

// Opens the studio on a canvas the size of `box` and stores what comes back. `isNew` and `aspect`
// are only passed through to applyStudioLogo, which treats a fresh pick and an edit differently.
QCoro::Task<void> LogoEditPanel::composeInStudio(StudioData data, QSize box, bool isNew, double aspect)
{
    QPointer<LogoEditPanel> self(this);
    StudioEditorScreen::Request request;
    request.data = std::move(data);
    request.canvasWidth = box.width();
    request.canvasHeight = box.height();
    request.logoMode = true;
    auto studio = StudioEditorScreen::open(this, request);
    const std::optional<StudioData> result = co_await studio;
    // No result, or one without a foreground file, leaves the stored logo as it is.
    if (self && result && !result->fgPath.isEmpty()) {
        auto apply = self->applyStudioLogo(*result, isNew, aspect);
        co_await apply;
    }
    // Also after leaving the studio without saving: the canvas shows the logo again.
    if (self)
        self->refreshAfterStudio();
}

void LogoEditPanel::refreshAfterStudio()
{
    QPointer<LogoEditPanel> self(this);
    // The panel is the timer's context object, so Qt drops the call if the panel is destroyed
    // within the 450 ms.
    QTimer::singleShot(450, this, [self] {
        if (self)
            self->changed();
    });
}

// Flattens the GIF onto a solid colour, since the video format used here has no transparency; the
// studio can then key that colour out again. Gives the path of the finished MP4, or nullopt with a
// log line.
QCoro::Task<std::optional<QString>> LogoEditPanel::convertGifWithBackground(QString gifPath, QColor colour, QString folder)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    QDir().mkpath(folder);
    const QString output = folder + QStringLiteral("/logo_gif_%1.mp4").arg(ms);
    // FFmpeg writes here first, so the final name appears only once the file is complete. The name
    // still ends in ".mp4" because ffmpeg picks the container from the extension.
    const QString partial = folder + QStringLiteral("/logo_gif_%1.part.mp4").arg(ms);
    // Two padded hex digits per channel: red 0, green 128 and blue 255 give "0080FF". Without the
    // padding a small value would shift the digits after it.
    const QString rgb = QStringLiteral("%1%2%3")
                            .arg(colour.red(), 2, 16, QLatin1Char('0'))
                            .arg(colour.green(), 2, 16, QLatin1Char('0'))
                            .arg(colour.blue(), 2, 16, QLatin1Char('0'))
                            .toUpper();
    // scale2ref stretches the colour source to the size of the GIF, and the GIF is laid over it.
    // The colour source has no end of its own, so shortest=1 is what stops the output with the
    // GIF.
    const QStringList args = {
        QStringLiteral("-i"), gifPath,
        QStringLiteral("-filter_complex"),
        QStringLiteral("color=c=0x") + rgb + QStringLiteral("[bg];[bg][0:v]scale2ref[bg2][fg];[bg2][fg]overlay=shortest=1,format=yuv420p"),
        QStringLiteral("-r"), QStringLiteral("15"), QStringLiteral("-an"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
        partial,
    };
    auto run = FFmpegService::run(args);
    const FFmpegService::RunResult result = co_await run;
    if (result.ok && QFileInfo(partial).size() > 0) {
        // QFile::rename does not overwrite, so a file already at that name has to go first.
        QFile::remove(output);
        if (QFile::rename(partial, output))
            co_return output;
    }
    // A failed run, an empty file and a failed rename all end here, and the partial file is
    // removed so that it does not pile up.
    AppLogger::warn(kLogoPanelTag, QStringLiteral("[Logo] GIF conversion failed: ") + result.error.left(400));
    QFile::remove(partial);
    co_return std::nullopt;
}

// Stores a studio result as the global logo. The old files are removed before setMeta, because
// afterwards the state no longer holds their paths.
QCoro::Task<void> LogoEditPanel::applyStudioLogo(StudioData data, bool isNew, double aspect)
{
    QPointer<LogoEditPanel> self(this);
    GlobalLogoState& logo = GlobalLogoState::instance();
    const QString files = AppDirs::files();
    if (isNew) {
        removeLogoFileInsideFiles(logo.logoPath);
        removeLogoFileInsideFiles(logo.logoThumbnailPath);
        // A file outside the application's folder is copied in, so the logo does not depend on the
        // original staying in place. Content URIs are not file paths and are left alone. If the
        // copy fails, the original path stays in use.
        if (!PickedMediaStore::isContentUri(data.fgPath) && !ProjectDefaultsService::isInsideFolder(data.fgPath, files)) {
            const QString suffix = QFileInfo(data.fgPath).fileName().section(QLatin1Char('.'), -1);
            const QString copy = files + QStringLiteral("/logo_fg_%1.%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(suffix);
            if (QFile::copy(data.fgPath, copy) && QFileInfo::exists(copy))
                data.fgPath = copy;
        }
    } else {
        // An edit keeps the logo file, as the composition may still use it as its foreground; only
        // the old thumbnail is replaced.
        removeLogoFileInsideFiles(logo.logoThumbnailPath);
    }
    // The studio's own thumbnail is preferred, with the keyed picture as the fallback; both may be
    // absent.
    const std::optional<QString> thumbnail = data.thumb ? data.thumb : data.keyedPng;
    const std::int64_t durationMs = std::llround(data.keptDurationSec() * 1000);
    // Recorded as not an image even when the foreground is a still, so the settings show the
    // thumbnail of the composition instead of the raw file. A kept duration of 2.5 s is stored as
    // 2500 ms.
    auto logged = logoPanelLogMeta(logo.setMeta(data.fgPath, false, durationMs, thumbnail, aspect, data));
    co_await logged;
    if (!self)
        co_return;
    refresh();
    changed();
}

void LogoEditPanel::editStudioLogo()
{
    const GlobalLogoState& logo = GlobalLogoState::instance();
    // The logo may have changed since the button was built, so the composite is checked again.
    if (!logo.studio)
        return;
    // The studio works on a copy, so leaving without saving does not alter the global logo. The
    // canvas box is rebuilt from the stored ratio, passed as a width over a height of 1.
    runReported(composeInStudio(logo.studio->copy(), OverlayMath::logoStudioBox(logo.logoAspectRatio, 1), false,
                                logo.logoAspectRatio),
                this, "[Logo]");
}

void LogoEditPanel::removeLogo()
{
    // Works on the global state and needs the panel only for the redraw, so the removal is carried
    // through even if the panel closes meanwhile.
    auto run = [](QPointer<LogoEditPanel> self) -> QCoro::Task<void> {
        GlobalLogoState& logo = GlobalLogoState::instance();
        // The files go first, since clear() resets the record that names them.
        removeLogoFileInsideFiles(logo.logoPath);
        removeLogoFileInsideFiles(logo.logoThumbnailPath);
        auto logged = logoPanelLogMeta(logo.clear());
        co_await logged;
        if (!self)
            co_return;
        self->refresh();
        self->changed();
    };
    runReported(run(QPointer<LogoEditPanel>(this)), this, "[Logo]");
}

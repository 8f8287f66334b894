// Derived values of a project: output size and ratio, the station logo's place for
// that ratio, band positions and directions, and the media files that are gone.
#include "app/models/project_model.h"

#include "app/models/global_logo_state.h"
#include "app/models/missing_media_entry.h"

#include "app/config/reseller_registry.h"

#include <QFileInfo>

#include <cmath>
#include <numeric>
#include <string_view>

namespace {

// The check sits in a function-local static returned by reference, so setBrandEditionCheck can
// replace it and isBrandEdition then sees the replacement. It is built on first use with the
// registry check as its default.
std::function<bool()>& brandEditionCheck()
{
    static std::function<bool()> check = [] { return ResellerRegistry::isBrisquel(); };
    return check;
}

// Bounds here never cross (callers check first); NaN passes through unchanged.
double clampTo(double v, double lo, double hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// A directory does not count as a file here, and an empty path is refused before the disk is
// touched.
bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool isContentUri(const QString& path)
{
    return path.startsWith(QLatin1String("content://"));
}

// The text before the last "." when that dot is not the first character.
QString stripExt(const QString& name)
{
    // "clip.final.mp4" becomes "clip.final", while ".hidden" has its dot at index 0 and "clip" has
    // none (-1), so both stay whole.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 1 ? name.left(dot) : name;
}

// Last segment after "/" or "\", without its extension.
QString displayName(const QString& path)
{
    // Both separators are tried because a path may come from another platform. With neither
    // present both searches give -1, and mid(0) keeps the whole text.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return stripExt(path.mid(cut + 1));
}

double valueOr(const std::optional<double>& v, double def)
{
    return v ? *v : def;
}

} // namespace

bool mediaSourcePresent(const QString& path)
{
    return isContentUri(path) || fileExists(path);
}

// ---- output size and ratio ----

int ProjectModel::effectiveWidth() const
{
    // An override wins over the first step's template, independently of the height. Without an
    // override and without steps the result is 0, which ratioLabel turns into "1:1" and
    // clampLogoInsideCanvas takes as a reason to do nothing.
    if (overrideWidth)
        return *overrideWidth;
    return steps.empty() ? 0 : steps.front().template_.json.width;
}

int ProjectModel::effectiveHeight() const
{
    if (overrideHeight)
        return *overrideHeight;
    return steps.empty() ? 0 : steps.front().template_.json.height;
}

// Dividing by the greatest common divisor makes sizes of one shape share a label: 1280x720 has
// divisor 80 and gives "16:9", as does 1920x1080. The label is the key for stored logo positions,
// so changing its format would orphan them. The zero test comes first because two zeros would give
// a divisor of 0.
QString ProjectModel::ratioLabel(int width, int height)
{
    if (width == 0 || height == 0)
        return QStringLiteral("1:1");
    const long long g = std::gcd(static_cast<long long>(width), static_cast<long long>(height));
    return QString::number(width / g) + QLatin1Char(':') + QString::number(height / g);
}

QString ProjectModel::currentRatioLabel() const
{
    return ratioLabel(effectiveWidth(), effectiveHeight());
}

// ---- station logo ----

std::optional<QString> ProjectModel::logoPath() const { return GlobalLogoState::instance().logoPath; }
// The logo lives in the GlobalLogoState singleton and not in the project, so a change made through
// one ProjectModel shows in the others.
bool ProjectModel::logoIsImage() const { return GlobalLogoState::instance().logoIsImage; }
std::int64_t ProjectModel::logoDurationMs() const { return GlobalLogoState::instance().logoDurationMs; }
std::optional<StudioData> ProjectModel::logoStudio() const { return GlobalLogoState::instance().studio; }
bool ProjectModel::logoIsStudio() const { return GlobalLogoState::instance().isStudio(); }

// Writes the shared state directly and sends no notification from here, unlike cleanMissingFiles.
void ProjectModel::setLogoDurationMs(std::int64_t ms)
{
    GlobalLogoState::instance().logoDurationMs = ms;
}

double ProjectModel::logoPosX() const
{
    return valueOr(GlobalLogoState::instance().positionFor(currentRatioLabel()).posX, 0.5);
}

double ProjectModel::logoPosY() const
{
    return valueOr(GlobalLogoState::instance().positionFor(currentRatioLabel()).posY, 0.5);
}

double ProjectModel::logoScale() const
{
    return valueOr(GlobalLogoState::instance().positionFor(currentRatioLabel()).scale, 0.15);
}

// Merges the given values into the position of the current ratio: an empty argument keeps what
// positionFor reports. This lets the clamp below write x and then y in separate calls without the
// second undoing the first.
void ProjectModel::writeCurrentPos(std::optional<double> posX, std::optional<double> posY, std::optional<double> scale)
{
    auto& state = GlobalLogoState::instance();
    const QString label = currentRatioLabel();
    const LogoPosition base = state.positionFor(label);
    LogoPosition next;
    next.posX = posX ? posX : base.posX;
    next.posY = posY ? posY : base.posY;
    next.scale = scale ? scale : base.scale;
    state.positions[label] = next;
}

// Does nothing without a logo. The label is passed as a parameter because a coroutine copies its
// parameters into its own frame; a capture would belong to the temporary lambda, which is gone
// once this statement ends. It is also fixed at the call, so a later size change does not redirect
// the save to another ratio.
void ProjectModel::saveLogoPositionForCurrentRatio()
{
    auto& state = GlobalLogoState::instance();
    if (!state.logoPath)
        return;
    // Started and not awaited; persistPosition catches and logs its own failures.
    [](QString label) -> QCoro::Task<void> {
        auto task = GlobalLogoState::instance().persistPosition(label);
        co_await std::move(task);
    }(currentRatioLabel());
}

// An empty function restores the registry check, so the stored function can always be called.
void ProjectModel::setBrandEditionCheck(std::function<bool()> check)
{
    brandEditionCheck() = check ? std::move(check) : [] { return ResellerRegistry::isBrisquel(); };
}

bool ProjectModel::isBrandEdition()
{
    return brandEditionCheck()();
}

void ProjectModel::clampLogoInsideCanvas()
{
    clampLogoInsideCanvas(isBrandEdition());
}

// Works on the position of the current ratio and changes only the memory state; saving is the job
// of saveLogoPositionForCurrentRatio. The height must be above zero because it is a divisor below.
void ProjectModel::clampLogoInsideCanvas(bool brandEdition)
{
    const double W = effectiveWidth();
    const double H = effectiveHeight();
    if (!(W > 0) || !(H > 0))
        return;
    // Outside the brand edition only the logo's centre is held, between 2% and 98% of the canvas,
    // so part of the logo may hang over the edge.
    if (!brandEdition) {
        writeCurrentPos(clampTo(logoPosX(), 0.02, 0.98));
        writeCurrentPos(std::nullopt, clampTo(logoPosY(), 0.02, 0.98));
        return;
    }
    // In the brand edition the whole logo must fit. The scale is the logo's width as a fraction of
    // the canvas width, so half of it is the least distance of the centre from the left and right
    // edges.
    const double scale = logoScale();
    const double hx = scale / 2;
    // The comparison keeps the bounds given to clampTo from crossing. A scale of 1.2 gives hx 0.6
    // against 0.4, so a logo wider than the canvas is centred.
    writeCurrentPos(hx <= 1 - hx ? clampTo(logoPosX(), hx, 1 - hx) : 0.5);
    // The logo's height follows from its width in pixels, then becomes a fraction of the canvas
    // height. On 1280x720 with scale 0.15 and a square logo, 1280 * 0.15 / 2 / 720 is about 0.133,
    // so y stays between 0.133 and 0.867.
    const double hy = W * scale * GlobalLogoState::instance().heightPerWidth() / 2 / H;
    writeCurrentPos(std::nullopt, hy <= 1 - hy ? clampTo(logoPosY(), hy, 1 - hy) : 0.5);
}

// ---- bands ----

double ProjectModel::exclusiveMaxPosY(double canvasHeight) const
{
    // The band is taken as 1.6 font sizes high: a canvas of 720 and a font size of 40 leave 656 as
    // the lowest top position. A band taller than the canvas gives 0, which keeps the range in
    // exclusivePosYFor valid.
    const double m = canvasHeight - 1.6 * exclusiveFontSize;
    return m > 0 ? m : 0;
}

double ProjectModel::exclusivePosYFor(double canvasHeight) const
{
    const double m = exclusiveMaxPosY(canvasHeight);
    // A negative stored position means that none was chosen, and the band goes to the middle of
    // its range, 328 in a range of 656. A stored 700 would be pulled back to 656 without changing
    // the stored value.
    if (exclusivePosY < 0)
        return m / 2;
    return clampTo(exclusivePosY, 0, m);
}

bool ProjectModel::containsRtl(const QString& text)
{
    // One character from the Hebrew, Arabic or Syriac blocks or their presentation forms is
    // enough, so mixed text counts as right-to-left.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x0590 && u <= 0x05FF) || (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0700 && u <= 0x074F)
            || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF)
            || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

namespace {
// An explicit "ltr" or "rtl" wins; other values let the text decide. Right-to-left text has its
// beginning at its right end, so it must move to the right for that beginning to enter first.
bool movesLeftToRight(const QString& direction, const std::optional<QString>& text)
{
    if (direction == QLatin1String("ltr"))
        return true;
    if (direction == QLatin1String("rtl"))
        return false;
    return text && !text->isEmpty() && ProjectModel::containsRtl(*text);
}
} // namespace

bool ProjectModel::scrollMovesLeftToRight() const { return movesLeftToRight(scrollDirection, scrollText); }
bool ProjectModel::exclusiveMovesLeftToRight() const { return movesLeftToRight(exclusiveDirection, exclusiveText); }

// ---- media checks ----

std::vector<MissingMediaEntry> ProjectModel::findMissingEntries()
{
    std::vector<MissingMediaEntry> out;
    auto& logo = GlobalLogoState::instance();
    if (logo.logoPath && !mediaSourcePresent(*logo.logoPath))
        out.push_back({QStringLiteral("Logo: ") + displayName(*logo.logoPath), MissingMediaKind::logo, {}, {}});

    for (auto& item : lbandItems) {
        if (mediaSourcePresent(item.filePath))
            continue;
        LBandItem* target = &item;
        out.push_back({QStringLiteral("Ad: ") + stripExt(item.name), MissingMediaKind::image,
                       [target](const VideoFileItem& picked) {
                           target->filePath = picked.path;
                           target->name = picked.name;
                       },
                       {}});
    }

    for (std::size_t si = 0; si < steps.size(); ++si) {
        StepData* step = &steps[si];
        // The step number appears only when there are several steps, as in "Step 2 - BG Music:
        // intro".
        const QString prefix = steps.size() < 2 ? QString()
                                                : QStringLiteral("Step ") + QString::number(si + 1) + QStringLiteral(" - ");
        if (step->bgMusicPath && !mediaSourcePresent(*step->bgMusicPath)) {
            out.push_back({prefix + QStringLiteral("BG Music: ") + displayName(*step->bgMusicPath), MissingMediaKind::audio,
                           {},
                           [step](const QString& path) {
                               // The split data goes with the old file, so it is dropped together
                               // with the path, here and for the voice-over.
                               step->bgMusicPath = path;
                               step->bgSplitData.reset();
                           }});
        }
        if (step->voiceOverPath && !mediaSourcePresent(*step->voiceOverPath)) {
            out.push_back({prefix + QStringLiteral("Voice Over: ") + displayName(*step->voiceOverPath),
                           MissingMediaKind::audio, {},
                           [step](const QString& path) {
                               step->voiceOverPath = path;
                               step->voSplitData.reset();
                           }});
        }
        for (auto& box : step->inputs()) {
            for (auto& item : box.videoFiles) {
                if (isContentUri(item.path) || fileExists(item.path))
                    continue;
                // The pointer outlives this loop, so inputs() must hand out the step's own boxes
                // and not copies.
                VideoFileItem* target = &item;
                out.push_back({prefix + box.displayName + QStringLiteral(": ") + stripExt(item.name),
                               item.isImage ? MissingMediaKind::image : MissingMediaKind::video,
                               [target](const VideoFileItem& picked) {
                                   // A studio item plays its composite's foreground, which is the
                                   // same file: it moves with the item, or the export keeps
                                   // opening the missing one.
                                   if (target->studioData && target->studioData->fgPath == target->path)
                                       target->studioData->fgPath = picked.path;
                                   // The path changes only after the comparison above, which needs
                                   // the old value to recognise the shared foreground.
                                   target->path = picked.path;
                                   target->fileSize = picked.fileSize;
                                   // A picked image or an unknown length (0) leaves the item's own
                                   // duration as it was.
                                   if (!picked.isImage && picked.durationMs > 0)
                                       target->durationMs = picked.durationMs;
                               },
                               {}});
            }
        }
        for (auto& sticker : step->stickers) {
            // Stickers of another type, or without an image path, have no source file to miss.
            if (sticker.type != QLatin1String("image") || !sticker.imagePath || fileExists(*sticker.imagePath))
                continue;
            StickerItem* target = &sticker;
            out.push_back({prefix + QStringLiteral("Sticker: ") + displayName(*sticker.imagePath), MissingMediaKind::image,
                           [target](const VideoFileItem& picked) { target->imagePath = picked.path; },
                           {}});
        }
    }
    return out;
}

// Drops the references that findMissingEntries would report, plus lost thumbnails and sticker
// PNGs. Entries collected earlier must not be applied afterwards, since erasing moves or destroys
// the items they point to.
void ProjectModel::cleanMissingFiles()
{
    auto& logo = GlobalLogoState::instance();
    bool logoChanged = false;
    if (logo.logoPath && !mediaSourcePresent(*logo.logoPath)) {
        logo.logoPath.reset();
        logo.logoThumbnailPath.reset();
        logo.logoDurationMs = 0;
        logoChanged = true;
    }
    // Reached with a value when the logo itself is still there, or when there was only a
    // thumbnail; losing the thumbnail does not remove the logo.
    if (logo.logoThumbnailPath && !fileExists(*logo.logoThumbnailPath)) {
        logo.logoThumbnailPath.reset();
        logoChanged = true;
    }
    // Listeners hear of both logo changes in one notification, after the state is complete.
    if (logoChanged)
        logo.notifyChanged();

    std::erase_if(lbandItems, [](const LBandItem& i) { return !mediaSourcePresent(i.filePath); });

    for (auto& step : steps) {
        if (step.bgMusicPath && !isContentUri(*step.bgMusicPath) && !fileExists(*step.bgMusicPath)) {
            step.bgMusicPath.reset();
            step.bgSplitData.reset();
        }
        if (step.voiceOverPath && !isContentUri(*step.voiceOverPath) && !fileExists(*step.voiceOverPath)) {
            step.voiceOverPath.reset();
            step.voSplitData.reset();
        }
        for (auto& box : step.inputs())
            std::erase_if(box.videoFiles, [](const VideoFileItem& v) { return !mediaSourcePresent(v.path); });
        std::erase_if(step.stickers, [](const StickerItem& s) {
            return s.type == QLatin1String("image") && s.imagePath && !fileExists(*s.imagePath);
        });
        // Runs on the stickers that survived the erase. A lost PNG costs a sticker only that path,
        // not its place in the step.
        for (auto& s : step.stickers) {
            if (s.pngPath && !fileExists(*s.pngPath))
                s.pngPath.reset();
        }
    }
}

// Covers the input boxes of all steps but not lbandItems; an id used twice appears once.
QSet<QString> ProjectModel::allVideoFileIds() const
{
    QSet<QString> ids;
    for (const auto& step : steps)
        for (const auto& box : step.inputs())
            for (const auto& item : box.videoFiles)
                ids.insert(item.id);
    return ids;
}

/*
 * Shows the video hardware settings as a column of cards and saves each choice through
 * SettingsService. init reads the stored values and draws the page, then detect adds the graphics
 * cards and encoders found on the computer. The fields are the page's whole state: a choice is
 * written to its field, and rebuild throws the cards away and makes them again from the fields.
 * Saving runs on its own, so the page shows a choice without waiting for the write.
 */
#include "app/screens/hardware_settings_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/services/app_error_hooks.h"
#include "app/services/settings_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/spinner.h"

namespace {

// These ids need a detected encoder before encoderCard enables their tile. Ids outside the list,
// such as auto and libx264, stay selectable whatever detection finds.
const QStringList kHardwareEncoders = {QStringLiteral("h264_nvenc"), QStringLiteral("h264_amf"),
                                       QStringLiteral("h264_qsv")};

// A one-glyph icon for a vendor: lightning for NVIDIA, chip for AMD, board for Intel,
// controller for the rest.
QString vendorGlyph(const QString& vendor)
{
    if (vendor == QLatin1String("NVIDIA"))
        return QStringLiteral("⚡");
    if (vendor == QLatin1String("AMD"))
        return QStringLiteral("▣");
    if (vendor == QLatin1String("Intel"))
        return QStringLiteral("☷");
    return QStringLiteral("🎮");
}

QLabel* bold(const QString& text)
{
    // Changes a copy of the label's own font, so family and size stay as they were and only the
    // weight differs.
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    return l;
}

QString decoderText(const QString& v)
{
    if (v == QLatin1String("hardware"))
        return QStringLiteral("Hardware (GPU): fastest — uses the graphics card for decoding and studio playback. "
                              "Falls back to the CPU automatically if the GPU has trouble. Re-open the editor to apply.");
    if (v == QLatin1String("software"))
        return QStringLiteral("Software (CPU): slowest but most compatible — use if videos fail, glitch or show wrong "
                              "colours on this device.");
    // Reached for auto and for any value not handled above, so an unknown stored value is
    // explained as Auto.
    return QStringLiteral("Auto (recommended): GPU-assisted decode with automatic CPU fallback; the studio stays on "
                          "the stable CPU path.");
}

QString gpuText(const QString& v)
{
    if (v == QLatin1String("discrete"))
        return QStringLiteral("Dedicated: always use the NVIDIA/AMD card. Best on strong GPUs — but a weak/old dedicated "
                              "card can be SLOWER than integrated, so test your export time.");
    if (v == QLatin1String("integrated"))
        return QStringLiteral("Integrated: always use the built-in Intel graphics. Most compatible and often faster on "
                              "entry-level dedicated cards.");
    // As in decoderText, everything but the two named values gets the Auto text.
    return QStringLiteral("Auto (recommended): uses the dedicated card only when it is strong (4 GB+ memory); otherwise "
                          "stays on the integrated GPU. Avoids slowdowns on weak dedicated cards.");
}

} // namespace

HardwareSettingsScreen::HardwareSettingsScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("Hardware & Performance"), QStringLiteral("hardwareSettingsScreen"), 660, parent)
{
    // The constructor does not wait for the settings; init lifts the loading state once they have
    // been read.
    AppErrorHooks::runGuarded(init());
}

QString HardwareSettingsScreen::vramText(int vramMB)
{
    // An unknown size gives an empty text, which hardwareCard takes as a sign to leave out the
    // separator too.
    if (vramMB <= 0)
        return {};
    if (vramMB < 1024)
        return QStringLiteral("%1 MB").arg(vramMB);
    // Whole gigabytes are written without a decimal: 8192 gives "8 GB", while 1536 falls through
    // to "1.5 GB". Rounding can still produce a zero there, as 4095 becomes "4.0 GB".
    if (vramMB % 1024 == 0)
        return QStringLiteral("%1 GB").arg(vramMB / 1024);
    return QStringLiteral("%1 GB").arg(QString::number(vramMB / 1024.0, 'f', 1));
}

QCoro::Task<void> HardwareSettingsScreen::init()
{
    // The page can be closed during any of these reads. The values therefore go into locals, and
    // the members are touched only after the check below.
    QPointer<HardwareSettingsScreen> self(this);
    const QString decoder = co_await SettingsService::getVideoDecoder();
    const QString encoder = co_await SettingsService::getExportEncoder();
    const QString gpu = co_await SettingsService::getExportGpu();
    const bool zeroCopy = co_await SettingsService::getZeroCopyGpu();
    if (!self)
        co_return;
    decoder_ = decoder;
    encoder_ = encoder;
    gpu_ = gpu;
    zeroCopy_ = zeroCopy;
    // Drawn before the loading state ends and before detection starts, so the page appears with
    // its stored choices while the hardware is still being looked up.
    rebuild();
    setLoading(false);
    // Nothing follows this await, so init needs no second check; detect guards its own use of the
    // page.
    co_await detect();
}

QCoro::Task<void> HardwareSettingsScreen::detect()
{
    QPointer<HardwareSettingsScreen> self(this);
    // This first rebuild puts the spinner in the hardware card and disables its button, so a
    // second detection cannot be started from there while one is running.
    detecting_ = true;
    rebuild();
    const auto adapters = co_await MediaCapabilitiesService::detectedAdapters();
    const QStringList available = co_await MediaCapabilitiesService::availableHardwareEncoders();
    // Read the choice as it stands now: the user may have picked a tile meanwhile.
    const QString current = self ? encoder_ : QString();
    // Only a choice that depends on hardware can be unavailable. With h264_qsv chosen and only
    // h264_nvenc found this is true; auto and libx264 are exempt, and an empty text, as when the
    // page is gone, causes no write.
    const bool unavailable = !current.isEmpty() && current != QLatin1String("auto")
        && current != QLatin1String("libx264") && !available.contains(current);
    if (unavailable) {
        // The stored setting is put right before the page is checked again, so the write is
        // completed even if the page closes during it.
        auto write = SettingsService::setExportEncoder(QStringLiteral("auto"));
        co_await write;
    }
    if (!self)
        co_return;
    // The results and the end of the detecting state are set together, so the one rebuild below
    // draws a consistent page.
    adapters_ = adapters;
    available_ = available;
    if (unavailable)
        encoder_ = QStringLiteral("auto");
    detecting_ = false;
    rebuild();
    if (unavailable) {
        // current still holds the rejected id although encoder_ is now auto, so the notice can
        // name what was dropped. An id without meta data is shown as it is.
        const auto meta = MediaCapabilitiesService::meta(current);
        Notice::show(this, (meta ? meta->label : current) + QStringLiteral(" not available here — switched to Automatic"),
                     3000);
    }
}

void HardwareSettingsScreen::redetect()
{
    // Cleared first so that detect does not simply get the earlier result back.
    MediaCapabilitiesService::clearCache();
    AppErrorHooks::runGuarded(detect());
}

void HardwareSettingsScreen::rebuild()
{
    // Widgets do not survive this call, so whatever must stay visible has to be in a field before
    // it. Handlers of a widget inside the column need care, since the sender is among the things
    // removed.
    clearColumn();
    column()->addWidget(hardwareCard());
    column()->addWidget(decoderCard());
    column()->addWidget(zeroCopyCard());
    // Choosing a GPU makes sense only with two or more of them. A repeated detection keeps the old
    // list until the new one arrives, so this card does not vanish meanwhile.
    if (adapters_.size() >= 2)
        column()->addWidget(gpuCard());
    column()->addWidget(encoderCard());
}

QWidget* HardwareSettingsScreen::hardwareCard()
{
    const auto& c = AppTheme::current().colors;
    auto* again = new QPushButton(QStringLiteral("Re-detect"));
    again->setObjectName(QStringLiteral("redetectButton"));
    again->setIcon(QIcon(PaintedIcons::refresh(16, c.primary)));
    again->setProperty("variant", QStringLiteral("text"));
    again->setEnabled(!detecting_);
    connect(again, &QPushButton::clicked, this, &HardwareSettingsScreen::redetect);

    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    // During detection the spinner replaces both lists, so results of an earlier run are not shown
    // as current.
    if (detecting_) {
        auto* row = new QHBoxLayout;
        auto* sp = new Spinner(16, 2);
        sp->setColour(c.primary);
        row->addWidget(sp);
        row->addWidget(new QLabel(QStringLiteral("Detecting graphics hardware…")), 1);
        v->addLayout(row);
    } else {
        v->addWidget(SettingsPage::smallText(QStringLiteral("Graphics cards")));
        // With no adapters this line stands alone, as the loop below then adds no rows.
        if (adapters_.empty()) {
            auto* none = new QLabel(QStringLiteral("No GPU reported — using CPU."));
            none->setObjectName(QStringLiteral("noGpu"));
            v->addWidget(none);
        }
        for (const auto& a : adapters_) {
            const QString size = vramText(a.vramMB);
            auto* row = new QLabel(vendorGlyph(a.vendor) + QStringLiteral("  ") + a.name
                                   + (size.isEmpty() ? QString() : QStringLiteral("  ·  ") + size));
            row->setObjectName(QStringLiteral("adapterRow"));
            v->addWidget(row);
        }
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        v->addWidget(line);
        v->addWidget(SettingsPage::smallText(QStringLiteral("Encoders")));
        auto* chips = new QHBoxLayout;
        for (const auto& option : MediaCapabilitiesService::encoderOptions()) {
            // Automatic is a way of choosing and not an encoder, so it gets no chip.
            if (option.id == QLatin1String("auto"))
                continue;
            // libx264 runs on the CPU and is ticked without detection. If only h264_qsv was found,
            // these two get the tick and the other encoders are struck out.
            const bool on = option.id == QLatin1String("libx264") || available_.contains(option.id);
            auto* chip = new QLabel((on ? QStringLiteral("✓ ") : QStringLiteral("⊖ ")) + option.label);
            chip->setObjectName(QStringLiteral("chip_") + option.id);
            chip->setProperty("available", on);
            QFont f = chip->font();
            f.setStrikeOut(!on);
            chip->setFont(f);
            chip->setStyleSheet(QStringLiteral("QLabel { border-radius: 12px; padding: 4px 10px; background: %1; color: %2; }")
                                    .arg(on ? c.primaryContainer.name() : c.surfaceVariant.name(),
                                         on ? c.onPrimaryContainer.name() : c.outline.name()));
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        v->addLayout(chips);
    }
    return SettingsPage::card(QStringLiteral("Detected Hardware"),
                              QStringLiteral("Graphics cards and H.264 encoders found on this computer, detected "
                                             "directly from the system — the export offloads encoding to these for "
                                             "much faster, cooler renders."),
                              content, again, SettingsPage::kDenseCard);
}

QWidget* HardwareSettingsScreen::decoderCard()
{
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto* choice = new SegmentedChoice({{QStringLiteral("auto"), QStringLiteral("Auto")},
                                        {QStringLiteral("hardware"), QStringLiteral("Hardware")},
                                        {QStringLiteral("software"), QStringLiteral("Software")}},
                                       QStringLiteral("decoderChoice"));
    // Set before the signal is connected, so showing the stored value cannot be taken for a user's
    // choice and saved again.
    choice->setValue(decoder_);
    connect(choice, &SegmentedChoice::chosen, this, &HardwareSettingsScreen::chooseDecoder);
    v->addWidget(choice);
    v->addWidget(SettingsPage::smallText(decoderText(decoder_)));
    return SettingsPage::card(QStringLiteral("Video Decoder"),
                              QStringLiteral("How your source videos are read, in both the editor preview and the "
                                             "export. One setting — no more conflicting toggles."),
                              content, nullptr, SettingsPage::kDenseCard);
}

QWidget* HardwareSettingsScreen::zeroCopyCard()
{
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto* sw = new QCheckBox(QStringLiteral("Enable Zero-Copy GPU decode"));
    sw->setObjectName(QStringLiteral("zeroCopySwitch"));
    // The order matters: setChecked emits toggled when the state changes. Connected earlier, a
    // stored "on" would call chooseZeroCopy, which saves, shows a notice and queues another
    // rebuild, and that would repeat the whole round.
    sw->setChecked(zeroCopy_);
    connect(sw, &QCheckBox::toggled, this, &HardwareSettingsScreen::chooseZeroCopy);
    v->addWidget(sw);
    // The text is chosen once from the field; the rebuild queued by chooseZeroCopy is what changes
    // it after a click.
    v->addWidget(SettingsPage::smallText(
        zeroCopy_ ? QStringLiteral("On: overlays, studio and logo decode on the GPU with no CPU copy. If your graphics "
                                   "card can't handle it, the app automatically falls back to the normal path — "
                                   "nothing breaks.")
                  : QStringLiteral("Off (recommended for older cards): uses the standard decode path. Turn on for "
                                   "faster, cooler renders on a capable GPU. If preview or export glitches after "
                                   "turning it on, turn it back off.")));
    auto* card = SettingsPage::card(QStringLiteral("Zero-Copy (GPU)"),
                                    QStringLiteral("Keeps overlays, studio and logo video fully on the graphics card "
                                                   "during preview and export — no copying back to the CPU. Fastest "
                                                   "and lowest CPU use."),
                                    content, nullptr, SettingsPage::kDenseCard);
    card->setObjectName(QStringLiteral("zeroCopyCard"));
    return card;
}

QWidget* HardwareSettingsScreen::gpuCard()
{
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto* choice = new SegmentedChoice({{QStringLiteral("auto"), QStringLiteral("Auto")},
                                        {QStringLiteral("discrete"), QStringLiteral("Dedicated")},
                                        {QStringLiteral("integrated"), QStringLiteral("Integrated")}},
                                       QStringLiteral("gpuChoice"));
    // As with the decoder, the value goes in before the connection so that it does not trigger
    // chooseGpu.
    choice->setValue(gpu_);
    connect(choice, &SegmentedChoice::chosen, this, &HardwareSettingsScreen::chooseGpu);
    v->addWidget(choice);
    v->addWidget(SettingsPage::smallText(gpuText(gpu_)));
    auto* card = SettingsPage::card(QStringLiteral("Export GPU"),
                                    QStringLiteral("On laptops with two graphics cards (Intel + NVIDIA/AMD), which one "
                                                   "the app runs on. Takes effect after you restart the app."),
                                    content, nullptr, SettingsPage::kDenseCard);
    card->setObjectName(QStringLiteral("exportGpuCard"));
    return card;
}

QWidget* HardwareSettingsScreen::encoderCard()
{
    const auto& c = AppTheme::current().colors;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    for (const auto& option : MediaCapabilitiesService::encoderOptions()) {
        const bool hardware = kHardwareEncoders.contains(option.id);
        // available_ is empty until the first detection ends, so hardware tiles start out disabled
        // and are enabled by the rebuild that follows. During a repeated detection they keep the
        // previous result.
        const bool enabled = !hardware || available_.contains(option.id);
        QString description;
        if (option.id == QLatin1String("auto"))
            description = QStringLiteral("Recommended. Uses the fastest available GPU encoder and falls back automatically.");
        else if (option.id == QLatin1String("libx264"))
            description = QStringLiteral("CPU encoding. Slowest but works everywhere — use if a GPU encoder fails.");
        else
            description = enabled ? option.vendor + QStringLiteral(" GPU hardware encoder — fast, low CPU.")
                                  : QStringLiteral("Not detected on this computer.");
        // Independent of enabled: a stored hardware encoder is ticked on a disabled tile until
        // detection either finds it or switches the choice to auto.
        const bool selected = option.id == encoder_;
        const QString glyph = option.id == QLatin1String("auto") ? QStringLiteral("✦")
            : option.id == QLatin1String("libx264")              ? QStringLiteral("☷")
                                                                 : QStringLiteral("▣");
        auto* tile = new QPushButton;
        tile->setObjectName(QStringLiteral("encoderTile_") + option.id);
        tile->setEnabled(enabled);
        tile->setCursor(Qt::PointingHandCursor);
        // The button has no text of its own; its content is this layout of glyph, two lines of
        // text and an optional tick.
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(new QLabel(glyph));
        auto* texts = new QVBoxLayout;
        texts->addWidget(bold(option.label));
        texts->addWidget(SettingsPage::smallText(description));
        row->addLayout(texts, 1);
        if (selected)
            row->addWidget(new QLabel(QStringLiteral("✓")));
        // A QPushButton takes its size hint from its own text and icon, not from a layout inside
        // it, so the height for two lines has to be given.
        tile->setMinimumHeight(58);
        // A style sheet colour overrides the usual greying of disabled text, so the dimming is
        // done here through alpha. HexArgb below carries that alpha into the sheet; the plain name
        // would drop it.
        QColor text = c.onSurface;
        if (!enabled)
            text.setAlphaF(0.45);
        tile->setStyleSheet(QStringLiteral("QPushButton { border: %1px solid %2; border-radius: 10px; background: transparent; }"
                                           " QLabel { color: %3; }")
                                .arg(selected ? 2 : 1)
                                .arg(selected ? c.primary.name() : c.outlineVariant.name(), text.name(QColor::HexArgb)));
        tile->setProperty("selected", selected);
        // Copied because option is a reference that ends with this pass of the loop, while the
        // click comes much later.
        const QString id = option.id;
        connect(tile, &QPushButton::clicked, this, [this, id] { chooseEncoder(id); });
        v->addWidget(tile);
    }
    auto* card = SettingsPage::card(QStringLiteral("Export Encoder"),
                                    QStringLiteral("Which encoder turns your project into the final H.264 video. "
                                                   "Automatic picks the fastest one your hardware supports."),
                                    content, nullptr, SettingsPage::kDenseCard);
    card->setObjectName(QStringLiteral("exportEncoderCard"));
    return card;
}

void HardwareSettingsScreen::chooseDecoder(const QString& value)
{
    // The field comes first because rebuild reads it for both the selected segment and the
    // explaining text.
    decoder_ = value;
    rebuild();
    AppErrorHooks::runGuarded(SettingsService::setVideoDecoder(value));
}

void HardwareSettingsScreen::chooseZeroCopy(bool on)
{
    zeroCopy_ = on;
    QPointer<HardwareSettingsScreen> self(this);
    // The lambda captures nothing and takes its values as parameters, which live in the coroutine
    // frame. The lambda object itself is gone before the write may have finished.
    AppErrorHooks::runGuarded([](QPointer<HardwareSettingsScreen> self, bool on) -> QCoro::Task<void> {
        co_await SettingsService::setZeroCopyGpu(on);
        // The notice waits for the write, so it is not shown when saving throws, and it is skipped
        // if the page was closed or is no longer shown.
        if (self && Navigator::isShown(self))
            Notice::show(self, on ? QStringLiteral("Zero-Copy GPU turned on. Re-open the editor to apply.")
                                  : QStringLiteral("Zero-Copy GPU turned off. Re-open the editor to apply."),
                         3000);
    }(self, on));
    // This runs inside the checkbox's own toggled signal, and rebuild removes that checkbox.
    // Queuing lets the signal finish first, and the call is dropped if the page is destroyed
    // before it runs.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void HardwareSettingsScreen::chooseGpu(const QString& value)
{
    // The page changes at once, but the choice is only stored here; the notice after the write
    // tells the user that a restart is needed.
    gpu_ = value;
    rebuild();
    QPointer<HardwareSettingsScreen> self(this);
    AppErrorHooks::runGuarded([](QPointer<HardwareSettingsScreen> self, QString value) -> QCoro::Task<void> {
        co_await SettingsService::setExportGpu(value);
        if (self && Navigator::isShown(self))
            Notice::show(self, QStringLiteral("Restart the app to apply the GPU change"), 3000);
    }(self, value));
}

void HardwareSettingsScreen::chooseEncoder(const QString& id)
{
    // Set at once, although the redraw is queued: a detection still in progress reads encoder_
    // after its waits and so checks the newly picked tile and not the old one.
    encoder_ = id;
    // Queued for the same reason as in chooseZeroCopy: the clicked tile is among the widgets
    // rebuild removes.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    AppErrorHooks::runGuarded(SettingsService::setExportEncoder(id));
}

/*
 * Probes the picked videos one after another, asks a single question about all the high-resolution
 * ones, and turns the answer into paths to use and conversions to start. check() drives the flow:
 * it works with indexes into the picked list, so each replacement lands in the slot of its source,
 * and hands the question to offer(). Both dialogs are HighResModal windows, which ignore closing
 * until their closable flag is set, so code that rejects or closes one must set the flag first. A
 * function kept in a static can answer in place of the offer dialog.
 */
#include "app/widgets/live_high_res_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/config/live_palette.h"
#include "app/services/media_normalize_service.h"
#include "app/widgets/live_video_convert.h"
#include "app/widgets/spinner.h"

namespace {

// Holds the one override shared by the setter and offer(); while it is empty, the real dialog is
// shown.
LiveHighRes::OfferFunction& highResOfferOverride()
{
    static LiveHighRes::OfferFunction fn;
    return fn;
}

// A dialog that only its own buttons close: Escape and the window's close do nothing.
class HighResModal : public QDialog {
public:
    using QDialog::QDialog;
    // Set this before calling reject() or close() from code. accept() does not pass through
    // reject() and works without it.
    bool closable = false;

    // QDialog's close event calls reject() and ignores the close if the dialog is still visible
    // afterwards, so doing nothing here also blocks the window's close button.
    void reject() override
    {
        if (closable)
            QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && !closable)
            return;
        QDialog::keyPressEvent(event);
    }
};

// "Checking video...": shown while the picked videos are probed.
QDialog* highResCheckingDialog(QWidget* at)
{
    // Parented to the top-level window rather than to the widget itself, so that window modality
    // blocks the whole window that asked.
    auto* dialog = new HighResModal(at ? at->window() : nullptr);
    dialog->setObjectName(QStringLiteral("liveHighResChecking"));
    dialog->setWindowTitle(QStringLiteral("Checking video..."));
    dialog->setWindowModality(Qt::WindowModal);
    auto* row = new QHBoxLayout(dialog);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(14);
    row->addWidget(new Spinner(18, 2));
    auto* text = new QLabel(QStringLiteral("Checking video..."));
    row->addWidget(text);
    // The dialog deletes itself once closed, so a caller that waits before closing it has to hold
    // it in a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

} // namespace

void LiveHighRes::setOfferFunctionForTesting(OfferFunction fn)
{
    highResOfferOverride() = std::move(fn);
}

// Judges by the file name's ending alone, in any letter case; the file is not opened. check()
// treats every path that fails this test as a video.
bool LiveHighRes::isImage(const QString& path)
{
    const QString lower = path.toLower();
    for (const char* ext : {".png", ".jpg", ".jpeg", ".webp", ".bmp", ".gif"})
        if (lower.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

// A portrait video needs a larger height cap to keep its short side at the chosen size. For
// 2160x3840 and height 1080 the cap is 1080 * 3840 / 2160 = 1920, which leaves a width of 1080.
int LiveHighRes::maxHeightFor(const NormalizeProbe& probe, int height)
{
    // A quarter turn either way swaps the shown sides: 90, -90 and 270 all give 90 here, while 0
    // and 180 give 0.
    const bool turned = std::abs(probe.rotation) % 180 == 90;
    const int shownWidth = turned ? probe.height : probe.width;
    const int shownHeight = turned ? probe.width : probe.height;
    // In landscape and square videos the height already is the short side. The width test also
    // keeps a zero width out of the division below.
    if (shownHeight <= shownWidth || shownWidth <= 0)
        return height;
    int cap = int(std::round(double(height) * shownHeight / shownWidth));
    // An odd result goes up to the next even number: 1000x1777 at 720 gives 1279 after rounding,
    // then 1280.
    if (cap % 2 != 0)
        ++cap;
    return cap;
}

QString LiveHighRes::qualityWord(bool any4K)
{
    return any4K ? QStringLiteral("4K") : QStringLiteral("high resolution");
}

QString LiveHighRes::offerTitle(int count, bool any4K)
{
    if (count <= 1)
        return QStringLiteral("This video is ") + qualityWord(any4K);
    return QString::number(count) + QStringLiteral(" videos are ") + qualityWord(any4K);
}

QString LiveHighRes::offerBody(bool any4K)
{
    return qualityWord(any4K) + QStringLiteral(" video needs a strong computer. On a low-end PC it may lag or stutter "
                                               "while you are live. Converting to a smaller size makes it play smoothly.");
}

QCoro::Task<std::optional<int>> LiveHighRes::offer(QWidget* at, int count, bool any4K)
{
    // The override answers before any widget is created, so no window is needed on this path.
    if (const OfferFunction& fn = highResOfferOverride())
        co_return fn(count, any4K);
    // The parent window can delete the dialog during the wait below; the QPointer then reads as
    // null.
    QPointer<HighResModal> dialog = new HighResModal(at ? at->window() : nullptr);
    dialog->setObjectName(QStringLiteral("liveHighResOffer"));
    dialog->setWindowTitle(offerTitle(count, any4K));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMaximumWidth(420);
    // Asked over the studio: its ground and words follow the studio's look, not the app's
    // (whose sheet gives every dialog its own ground).
    const LivePalette& look = LivePalette::of(at);
    dialog->setPalette(look.inkPalette(dialog->palette()));
    // The selectors match the object name set above, so changing the name in one place only would
    // lose these colours.
    dialog->setStyleSheet(QStringLiteral("QDialog#liveHighResOffer{background:%1;}"
                                         "QDialog#liveHighResOffer QLabel,QDialog#liveHighResOffer QRadioButton{color:%2;}")
                              .arg(QColor::fromRgba(look.bg).name(), QColor::fromRgba(look.text).name()));
    dialog->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(12);
    auto* title = new QLabel(offerTitle(count, any4K));
    title->setObjectName(QStringLiteral("offerTitle"));
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(title);

    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("offerNote"));
    box->setStyleSheet(QStringLiteral("QFrame#offerNote{background:rgba(255,152,0,30);border:1px solid rgba(255,152,0,110);"
                                      "border-radius:8px;}"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 10, 10, 10);
    auto* info = new QLabel(QStringLiteral("ⓘ"));
    info->setStyleSheet(QStringLiteral("color:#FF9800;font-size:20px;background:transparent;border:none;"));
    info->setAlignment(Qt::AlignTop);
    boxRow->addWidget(info);
    auto* body = new QLabel(offerBody(any4K));
    body->setObjectName(QStringLiteral("offerBody"));
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    boxRow->addWidget(body, 1);
    column->addWidget(box);

    // The group's button ids are the target heights themselves, so checkedId() is the answer with
    // no lookup. One button starts checked, so an answer is there even if the user touches none.
    auto* choices = new QButtonGroup(dialog);
    const std::vector<std::pair<int, QString>> options = {{1080, QStringLiteral("Convert to 1080p (Full HD)")},
                                                          {720, QStringLiteral("Convert to 720p (HD)")},
                                                          {0, QStringLiteral("Use same quality")}};
    for (const auto& [value, label] : options) {
        auto* radio = new QRadioButton(label);
        radio->setObjectName(QStringLiteral("offer%1").arg(value));
        radio->setChecked(value == 1080);
        choices->addButton(radio, value);
        column->addWidget(radio);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("offerCancel"));
    auto* go = new QPushButton(QStringLiteral("Convert"));
    go->setObjectName(QStringLiteral("offerGo"));
    go->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    column->addLayout(buttons);
    // Only the button's caption follows the choice; the value is read when the button is clicked.
    QObject::connect(choices, &QButtonGroup::idClicked, go, [go](int id) {
        go->setText(id == 0 ? QStringLiteral("Use video") : QStringLiteral("Convert"));
    });
    // Lives in the coroutine's frame, which lasts through the wait, so the handler below can write
    // to it by reference. "Cancel" leaves it empty.
    std::optional<int> chosen;
    QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] {
        d->closable = true;
        d->reject();
    });
    // The choice is stored before accept(), because accept() emits the finished signal that the
    // coroutine waits for.
    QObject::connect(go, &QPushButton::clicked, dialog, [d = dialog.data(), choices, &chosen] {
        chosen = choices->checkedId();
        d->closable = true;
        d->accept();
    });
    // Deleted only after the wait: one deleted on close drops the queued signal it resumes on.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<std::optional<LiveHighRes::Checked>> LiveHighRes::check(QWidget* at, QStringList paths)
{
    // The answer whenever the picks stay as they are: no videos, none in high resolution, the
    // asking widget gone, or "Use same quality". An empty optional is kept for "Cancel".
    Checked unchanged{paths, {}};
    QList<int> videos;
    for (int i = 0; i < paths.size(); ++i)
        if (!isImage(paths[i]))
            videos << i;
    if (paths.isEmpty() || videos.isEmpty())
        co_return unchanged;

    // The asking widget may be destroyed while the probes run, so it is tested again before the
    // offer is shown.
    QPointer<QWidget> screen(at);
    QPointer<QDialog> checking = highResCheckingDialog(at);
    checking->open();
    LiveVideoConvert& converter = LiveVideoConvert::instance();
    std::vector<std::pair<int, NormalizeProbe>> found;
    for (int i : videos) {
        std::optional<NormalizeProbe> probe;
        if (converter.hasCachedProbe(paths[i])) {
            probe = converter.probeOf(paths[i]);
        } else {
            // An exception from the probe counts as no result: the file stays out of the offer and
            // its path is passed on as it was.
            try {
                const auto& fn = LiveVideoConvert::probeFunctionForTesting();
                auto probing = fn ? fn(paths[i]) : MediaNormalizeService::probe(paths[i], true);
                probe = co_await probing;
            } catch (const std::exception&) {
                probe.reset();
            }
            // A failed probe is remembered as an empty result, not as a probe with unusable
            // numbers.
            converter.rememberProbe(paths[i], probe && !probe->probeFailed ? probe : std::nullopt);
        }
        if (probe && LiveVideoConvert::isHighRes(*probe))
            found.emplace_back(i, *probe);
    }
    // The cast holds because highResCheckingDialog() creates a HighResModal. Without the flag,
    // close() would be ignored and the dialog would stay up.
    if (checking) {
        static_cast<HighResModal*>(checking.data())->closable = true;
        checking->close();
    }
    if (found.empty() || !screen)
        co_return unchanged;

    // One 4K video is enough to make the wording say 4K for the whole batch; the count covers the
    // high-resolution videos, not all the picks.
    bool any4K = false;
    for (const auto& [i, probe] : found)
        any4K = any4K || LiveVideoConvert::is4K(probe);
    auto asking = offer(at, int(found.size()), any4K);
    const std::optional<int> chosen = co_await asking;
    if (!chosen)
        co_return std::nullopt;
    if (*chosen == 0)
        co_return unchanged;

    Checked result{paths, {}};
    for (const auto& [i, probe] : found) {
        // Never scales up: a 3840x1080 video has a short side of 1080, so it is left alone at 1080
        // and converted only at 720.
        if (*chosen >= std::min(probe.width, probe.height))
            continue;
        // A copy from an earlier conversion is used at once in place of the source; an empty file
        // does not count as one. Otherwise the path stays the source's and the conversion is
        // listed, once even if the same path was picked twice.
        const QString copy = LiveVideoConvert::destFor(paths[i], *chosen);
        const QFileInfo info(copy);
        if (info.isFile() && info.size() >= 1)
            result.paths[i] = copy;
        else
            result.conversions.insert(paths[i], *chosen);
    }
    co_return result;
}

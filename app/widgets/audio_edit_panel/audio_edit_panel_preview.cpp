// The audio panel's preview playback, volume controls with the voice boost, and quick files.
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"

#include "app/models/step_data.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/recent_files_service.h"
#include "app/services/playable_wav.h"
#include "app/services/wav_player.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/voice_recorder/voice_icons.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace {
// Tag under which this code logs preview errors and starts its unawaited tasks.
constexpr auto kPreviewTag = "AudioPanel";

// One voice-over level chip: the text shown and its gain in decibels, turned into a volume factor
// when the chips are built.
struct VoPreset {
    const char* label;
    double db;
};
constexpr VoPreset kVoPresets[] = {{"0 dB", 0}, {"+0.5 dB", 0.5}, {"+1 dB", 1}, {"+2 dB", 2}, {"+3 dB", 3}, {"+6 dB", 6}};
} // namespace

// Amplitude ratio for a decibel value, 20 dB being a factor of ten: 0 gives 1.0, 6 gives about
// 1.995, -6 about 0.501. Inverse of the logarithm in volumeLabel.
double AudioEditPanel::dbToVol(double db) { return std::pow(10.0, db / 20.0); }

// Percent and decibels of a factor: 1.5 gives 20 * log10(1.5) = 3.52, so "150%  +3.5dB".
QString AudioEditPanel::volumeLabel(double factor)
{
    const long percent = std::lround(factor * 100.0);
    // Zero has no finite logarithm, so silence shows its percentage alone.
    if (factor <= 0)
        return QStringLiteral("%1%").arg(percent);
    const double d = 20.0 * std::log10(factor);
    // Less than 0.05 dB would print as 0.0 with a stray sign, so it becomes plain "0dB": 1.005 is
    // about 0.04 dB. Negative values bring their own minus sign.
    const QString db = (d != 0 && std::abs(d) >= 0.05) ? (d > 0 ? QStringLiteral("+") : QString()) + QString::number(d, 'f', 1) + QStringLiteral("dB")
                                                       : QStringLiteral("0dB");
    return QStringLiteral("%1%  %2").arg(percent).arg(db);
}

// ---- volume -------------------------------------------------------------------------

void AudioEditPanel::setVolume(double factor)
{
    if (!config_.step)
        return;
    // The two tracks differ here because background music is only turned down in the player, while
    // a voice-over above 1.0 needs another file.
    if (isBg()) {
        config_.step->bgMusicVolume = factor; // a running preview keeps its level
    } else {
        if (playing_)
            stopPreview(); // the next play resolves the copy for the new level
        config_.step->voiceOverVolume = factor;
    }
    // The step already holds the new factor here, so both the rebuilt controls and the listener
    // see it.
    rebuild();
    changed();
}

QWidget* AudioEditPanel::voPresetChip(const QString& label, double factor)
{
    const QColor accent = accentColor();
    // Factors are compared with a tolerance because chip values are not round: +6 dB is 1.9953, so
    // the slider's 2.0 still marks that chip. The presets lie further apart than this, so no two
    // are marked together.
    const bool selected = std::abs(currentVolume() - factor) < 0.005;
    auto* b = new QPushButton(label);
    b->setObjectName(QStringLiteral("preset_") + label);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setStyleSheet(selected ? QStringLiteral("QPushButton{background:%1;color:white;border:1px solid %1;border-radius:12px;padding:3px 10px}").arg(accent.name())
                              : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;border-radius:12px;padding:3px 10px}").arg(accent.name()));
    connect(b, &QPushButton::clicked, this, [this, factor] { setVolume(factor); });
    return b;
}

// Builds the slider row for the current track, and for the voice-over also the preset chips and
// the boost note. Every control ends in setVolume, which rebuilds the panel, so nothing here
// updates its own label.
QWidget* AudioEditPanel::buildVolumeControls(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("volumeControls"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    const double v = currentVolume();
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(box);
    icon->setPixmap(VoiceIcons::pixmap(!isBg() && v > 1 ? VoiceIcons::VolumeUp : VoiceIcons::Volume, 18, accentColor()));
    row->addWidget(icon);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QStringLiteral("volumeSlider"));
    auto* label = new QLabel(box);
    label->setObjectName(QStringLiteral("volumeLabel"));
    if (isBg()) {
        // Twenty steps of 5 %: position 7 is a factor of 0.35.
        slider->setRange(0, 20);
        // The value is set before valueChanged is connected; the other way round, building the
        // controls would itself call setVolume and rebuild again.
        slider->setValue(int(std::lround(std::clamp(v, 0.0, 1.0) * 20)));
        label->setText(QStringLiteral("%1%").arg(std::lround(v * 100)));
        connect(slider, &QSlider::valueChanged, this, [this](int step) { setVolume(step / 20.0); });
    } else {
        slider->setRange(0, 30);
        // The knob takes the nearest 10 % step while the step keeps its exact factor: +3 dB is
        // 1.4125, shown at position 14 but labelled "141%  +3.0dB". Connecting only afterwards
        // keeps that factor from being overwritten with 1.4.
        slider->setValue(int(std::lround(std::clamp(v, 0.0, 3.0) * 10)));
        label->setText(volumeLabel(v));
        // A fixed width keeps the slider from changing length as the text grows from "100%  0dB"
        // to "126%  +2.0dB".
        label->setFixedWidth(110);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(slider, &QSlider::valueChanged, this, [this](int step) { setVolume(step / 10.0); });
    }
    row->addWidget(slider, 1);
    row->addWidget(label);
    col->addLayout(row);
    if (!isBg()) {
        auto* presets = new QHBoxLayout;
        presets->setSpacing(6);
        for (const VoPreset& p : kVoPresets)
            presets->addWidget(voPresetChip(QString::fromUtf8(p.label), p.db == 0 ? 1.0 : dbToVol(p.db)));
        presets->addStretch(1);
        col->addLayout(presets);
        // The smallest preset boost, +0.5 dB or about 1.059, is already over this margin.
        if (v > 1.01) {
            auto* note = new QLabel(box);
            note->setObjectName(QStringLiteral("boostNote"));
            note->setText(QStringLiteral("🎚  Voice boosted — louder in preview & export"));
            note->setStyleSheet(QStringLiteral("color:%1").arg(accentColor().name()));
            col->addWidget(note);
        }
    }
    return box;
}

// ---- preview ------------------------------------------------------------------------

void AudioEditPanel::releasePlayer()
{
    // Player and path are dropped together, since togglePreview resumes only when playerPath_
    // matches a living player. playing_ is left to the caller.
    if (player_) {
        player_->stop();
        player_.reset();
    }
    playerPath_.reset();
}

void AudioEditPanel::stopPreview()
{
    // Unlike a pause this discards the player, so the next play resolves the file again and starts
    // at the trim start. Once the panel is closed, only the player is released and no view is
    // rebuilt.
    releasePlayer();
    if (!closed_) {
        playing_ = false;
        rebuild();
    }
}

// Percent becomes the same hundredths-based gain that resolvePlaybackPath uses, so 150 and a
// volume of 1.5 name the same copy.
QString AudioEditPanel::boostCopyPath(const QString& path, int percent) { return PlayableWav::copyPath(path, percent / 100.0); }

void AudioEditPanel::removeBoostCopies()
{
    const QString dir = AppDirs::cacheSync();
    // An empty path would make QDir list the current directory instead of the cache.
    if (dir.isEmpty())
        return;
    // Boosted copies of earlier versions were AAC files of their own name.
    for (const QString& name : QDir(dir).entryList({QStringLiteral("vo_boost_*")}, QDir::Files))
        QFile::remove(dir + QLatin1Char('/') + name);
    PlayableWav::removeCopies();
}

// The WAV to play: the track's own file when it is one and needs no boost, else its copy
// (louder above full level, decoded from other formats). A boost that cannot be made
// plays the file unboosted.
QCoro::Task<std::optional<QString>> AudioEditPanel::resolvePlaybackPath()
{
    const std::optional<QString> path = filePath();
    if (!path)
        co_return std::nullopt;
    const double v = currentVolume();
    // Rounding to whole percents gives one copy per percent: 1.4125 becomes 1.41, and 1.004
    // becomes 1.0, which needs no boost. Levels below full also count as 1.0, because the player
    // lowers those itself.
    const double gain = v > 1.0 ? double(std::lround(v * 100)) / 100.0 : 1.0;
    if (gain <= 1.0 && PlayableWav::isWav(*path))
        co_return path;
    // A copy made earlier is reused at once, without entering the boosting state.
    if (QFile::exists(PlayableWav::copyPath(*path, gain)))
        co_return PlayableWav::copyPath(*path, gain);
    // The panel can be destroyed while the copy is being made, so its members are touched again
    // only after this pointer is checked.
    QPointer<AudioEditPanel> self(this);
    // While this is set, togglePreview ignores taps, so a second tap cannot start the same work
    // again.
    boosting_ = true;
    rebuild();
    std::optional<QString> copy;
    try {
        auto making = PlayableWav::of(*path, gain);
        copy = co_await making;
        // At a gain of 1.0 the first attempt was already the plain copy, so only a failed boost is
        // worth a second try.
        if (!copy && gain > 1.0) {
            auto plain = PlayableWav::of(*path);
            copy = co_await plain;
        }
    } catch (const std::exception& e) {
        // The copy stays empty after an exception, and togglePreview then reports that the audio
        // cannot be played.
        AppLogger::error(kPreviewTag, QStringLiteral("[AudioPanel] preview copy: ") + QString::fromUtf8(e.what()));
    }
    if (self && !closed_) {
        boosting_ = false;
        rebuild();
    }
    co_return copy;
}

QCoro::Task<void> AudioEditPanel::togglePreview()
{
    if (!filePath() || boosting_)
        co_return;
    // A pause keeps the player and its path, so the next tap can go on from the same position.
    if (player_ && playing_) {
        player_->pause();
        playing_ = false;
        rebuild();
        co_return;
    }
    QPointer<AudioEditPanel> self(this);
    auto resolve = resolvePlaybackPath();
    const std::optional<QString> playPath = co_await resolve;
    if (!self || closed_)
        co_return;
    // Anything above full level is already in the samples of the copy: a volume of 1.5 plays the
    // 150 % copy at 1.0, while 0.35 plays the file at 0.35.
    const double level = std::min(1.0, currentVolume());
    // The same path means the same file and boost, so the loaded player goes on without seeking.
    // Another path falls through to a fresh load.
    if (player_ && playPath && playerPath_ == playPath) {
        player_->setVolume(level);
        player_->play();
        playing_ = true;
        rebuild();
        co_return;
    }
    releasePlayer();
    auto player = std::make_unique<WavPlayer>();
    // The new player stays local until it has loaded; on failure it is destroyed on return and
    // player_ stays empty, so the next tap starts afresh.
    if (!playPath || !player->load(*playPath)) {
        if (playPath)
            AppLogger::error(kPreviewTag, QStringLiteral("[AudioPanel] preview: ") + player->errorText());
        notice(QStringLiteral("Cannot play audio"), 1000);
        playing_ = false;
        rebuild();
        co_return;
    }
    player_ = std::move(player);
    playerPath_ = playPath;
    WavPlayer* playing = player_.get();
    playing->setVolume(level);
    connect(playing, &WavPlayer::completed, this, [this, playing] {
        // Comparing the pointer ignores a completion from a player that has since been replaced.
        // The finished player is kept, so another tap can reuse it.
        if (player_.get() == playing && playing_) {
            playing_ = false;
            rebuild();
        }
    });
    // Only a freshly loaded player jumps to the trim start, given in seconds: 1.25 becomes 1250
    // milliseconds.
    if (const auto range = splitData())
        playing->seekTo(std::llround(range->startSec * 1000.0));
    playing->play();
    playing_ = true;
    rebuild();
}

// ---- quick files --------------------------------------------------------------------

QCoro::Task<void> AudioEditPanel::loadQuickFiles()
{
    // The list is merged in local variables across both waits and moved into quickFiles_ only once
    // the panel is known to be alive and open.
    QPointer<AudioEditPanel> self(this);
    auto quick = QuickAudioService::getAll();
    std::vector<QuickAudioEntry> saved = co_await quick;
    auto recentTask = RecentFilesService::getRecent();
    const std::vector<RecentFileEntry> recent = co_await recentTask;
    std::vector<QuickAudioEntry> merged;
    std::set<QString> seen;
    // Saved entries go first, so a path that is both saved and recent keeps its saved entry.
    for (QuickAudioEntry& e : saved)
        if (seen.insert(e.path).second)
            merged.push_back(std::move(e));
    for (const RecentFileEntry& r : recent) {
        if (seen.count(r.path) || (!r.path.startsWith(QLatin1String("content://")) && !QFile::exists(r.path)))
            continue;
        seen.insert(r.path);
        const qsizetype dot = r.name.lastIndexOf(QLatin1Char('.'));
        QuickAudioEntry e;
        e.path = r.path;
        // Cuts the last extension only: "take.01.mp3" becomes "take.01". A name without a dot, or
        // with its only dot in front, stays whole.
        e.name = dot > 0 ? r.name.left(dot) : r.name;
        e.savedAt = QDateTime::fromMSecsSinceEpoch(r.pickedAt).toString(Qt::ISODate);
        merged.push_back(std::move(e));
    }
    if (!self || closed_)
        co_return;
    quickFiles_ = std::move(merged);
    rebuild();
}

QCoro::Task<void> AudioEditPanel::checkIfSaved()
{
    const std::optional<QString> path = filePath();
    if (!path)
        co_return;
    QPointer<AudioEditPanel> self(this);
    auto ask = QuickAudioService::isSaved(*path);
    const bool saved = co_await ask;
    // The answer belongs to the path that was asked about, so it is dropped if another file was
    // chosen during the wait.
    if (!self || closed_ || filePath() != path)
        co_return;
    if (saved != quickSaved_) {
        quickSaved_ = saved;
        rebuild();
    }
}

QCoro::Task<void> AudioEditPanel::toggleQuickSave()
{
    const std::optional<QString> path = filePath();
    if (!path)
        co_return;
    QPointer<AudioEditPanel> self(this);
    if (quickSaved_) {
        auto remove = QuickAudioService::remove(*path);
        co_await remove;
    } else {
        auto save = QuickAudioService::save(*path);
        co_await save;
    }
    if (!self || closed_)
        co_return;
    // The flag flips only after the service call has finished, and the notice below reads the new
    // value.
    quickSaved_ = !quickSaved_;
    rebuild();
    // Started without waiting, so the notice does not depend on the reload.
    runReported(loadQuickFiles(), nullptr, kPreviewTag);
    notice(quickSaved_ ? QStringLiteral("Saved to Quick Files") : QStringLiteral("Removed from Quick Files"), 1000);
}

void AudioEditPanel::pickFromQuickFile(const QuickAudioEntry& entry) { takeNewFile(entry.path); }

QCoro::Task<void> AudioEditPanel::openAudioQuickPick()
{
    QPointer<AudioEditPanel> self(this);
    auto load = loadQuickFiles();
    co_await load;
    if (!self || closed_)
        co_return;
    // The sheet works on its own shared copy, because loadQuickFiles can replace quickFiles_ while
    // the sheet is open.
    auto entries = std::make_shared<std::vector<QuickAudioEntry>>(quickFiles_);
    if (entries->empty()) {
        notice(QStringLiteral("No recent or saved audio yet."), 2000);
        co_return;
    }
    auto* sheet = new BottomSheet(this, {0.5, 0.3, 0.8});
    sheet->setObjectName(QStringLiteral("audioQuickPick"));
    auto* head = new QHBoxLayout;
    auto* bolt = new QLabel(sheet->card());
    bolt->setPixmap(VoiceIcons::pixmap(VoiceIcons::Bolt, 20, QColor(0xFF, 0x98, 0x00)));
    auto* title = new QLabel(QStringLiteral("<b>Quick Pick</b>"), sheet->card());
    auto* count = new QLabel(sheet->card());
    count->setObjectName(QStringLiteral("quickPickCount"));
    head->addWidget(bolt);
    head->addWidget(title, 1);
    head->addWidget(count);
    sheet->body()->addLayout(head);
    auto* list = new QListWidget(sheet->card());
    list->setObjectName(QStringLiteral("quickPickList"));
    const QScreen* screen = this->screen();
    // At most 40 % of the screen height: 432 of 1080 pixels, or 320 when no screen is known.
    list->setMaximumHeight(int((screen ? screen->geometry().height() : 800) * 0.4));
    sheet->body()->addWidget(list);
    auto chosen = std::make_shared<std::optional<QuickAudioEntry>>();
    // Held through a shared pointer so that the remove buttons can call the function that created
    // them.
    auto fillList = std::make_shared<std::function<void()>>();
    *fillList = [this, sheet, list, count, entries, chosen, fillList]() {
        list->clear();
        const int n = int(entries->size());
        count->setText(QStringLiteral("%1 item%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s")));
        for (size_t i = 0; i < entries->size(); ++i) {
            auto* item = new QListWidgetItem(list);
            auto* row = new QWidget(list);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(8, 2, 8, 2);
            auto* note = new QLabel(row);
            note->setPixmap(VoiceIcons::pixmap(VoiceIcons::Music, 16, accentColor()));
            auto* name = new QPushButton((*entries)[i].name, row);
            name->setObjectName(QStringLiteral("quickPickRow"));
            name->setFlat(true);
            name->setStyleSheet(QStringLiteral("text-align:left"));
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("quickPickRemove"));
            remove->setToolTip(QStringLiteral("Remove from Quick Pick"));
            remove->setIcon(VoiceIcons::icon(VoiceIcons::Close, palette().color(QPalette::WindowText)));
            remove->setAutoRaise(true);
            line->addWidget(note);
            line->addWidget(name, 1);
            line->addWidget(remove);
            item->setSizeHint(QSize(0, 40));
            list->setItemWidget(item, row);
            // Each handler keeps its own copy of the entry, since an index would point to another
            // one after a removal.
            const QuickAudioEntry entry = (*entries)[i];
            // The choice is stored before finish(1), because the code waiting on the sheet reads
            // it afterwards.
            connect(name, &QPushButton::clicked, sheet, [sheet, chosen, entry] {
                *chosen = entry;
                sheet->finish(1);
            });
            connect(remove, &QToolButton::clicked, sheet, [this, sheet, entries, entry, fillList] {
                QPointer<BottomSheet> guard(sheet);
                // The path is a by-value parameter, not a capture: the coroutine keeps its
                // parameters, while the temporary lambda's captures would be gone after the first
                // suspension.
                auto task = [](QString path) -> QCoro::Task<void> {
                    auto r = QuickAudioService::remove(path);
                    co_await r;
                }(entry.path);
                runReported(std::move(task), nullptr, kPreviewTag);
                // The row's entry leaves the sheet's list at once, without waiting for the
                // service.
                std::erase_if(*entries, [&](const QuickAudioEntry& e) { return e.path == entry.path; });
                runReported(loadQuickFiles(), nullptr, kPreviewTag);
                if (!guard)
                    return;
                // An emptied sheet closes with -1, which counts as no choice. Otherwise the refill
                // waits for the event loop, because it clears the row whose button is still
                // handling this click.
                if (entries->empty())
                    guard->finish(-1);
                else
                    QTimer::singleShot(0, guard, [fillList] { (*fillList)(); });
            });
        }
    };
    (*fillList)();
    // After the sheet ends the function is emptied, because it captures its own shared pointer and
    // would otherwise never be freed.
    const int result = co_await BottomSheet::run(sheet);
    *fillList = {};
    // The panel may have gone or closed while the sheet was open, so a choice counts only if it is
    // still there.
    if (result == 1 && *chosen && self && !closed_)
        pickFromQuickFile(**chosen);
}

#include "app/screens/step_preview_screen.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/screens/navigator.h"
#include "app/services/preview_engine.h"
#include "app/services/settings_service.h"
#include "app/utils/reported_task.h"
#include "engine_qt/texture_view.h"

namespace {

constexpr int kStepPreviewTickMs = 250;

QLabel* stepPreviewText(const QString& text, QWidget* parent, int pixelSize, const char* colour)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(QLatin1String(colour)).arg(pixelSize));
    return label;
}

QPushButton* stepPreviewButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #333; border: none; border-radius: 6px;"
                                         " padding: 6px 14px; } QPushButton:hover { background: #444; }"));
    return button;
}

} // namespace

StepPreviewScreen::StepPreviewScreen(Loader loader, std::shared_ptr<PreviewEngine> engine, QWidget* parent)
    : QWidget(parent), loader_(std::move(loader)), engine_(engine ? std::move(engine) : PreviewEngine::channel())
{
    setObjectName(QStringLiteral("StepPreviewScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#StepPreviewScreen { background: black; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());

    body_ = new QStackedWidget(this);
    auto* waiting = new QWidget(body_);
    auto* waitColumn = new QVBoxLayout(waiting);
    waitColumn->addStretch(1);
    waitColumn->addWidget(stepPreviewText(QStringLiteral("◌"), waiting, 36, "#bbb"));
    waitText_ = stepPreviewText(QStringLiteral("Preparing..."), waiting, 14, "#ddd");
    waitText_->setObjectName(QStringLiteral("stepPreviewWaitText"));
    waitColumn->addWidget(waitText_);
    waitColumn->addStretch(1);
    body_->addWidget(waiting);

    auto* failed = new QWidget(body_);
    failed->setObjectName(QStringLiteral("stepPreviewFailed"));
    auto* failColumn = new QVBoxLayout(failed);
    failColumn->addStretch(1);
    failColumn->addWidget(stepPreviewText(QStringLiteral("⚠"), failed, 40, "#e53935"));
    failColumn->addWidget(stepPreviewText(QStringLiteral("Preview failed"), failed, 16, "white"));
    auto* close = stepPreviewButton(QStringLiteral("Close"), QStringLiteral("stepPreviewFailClose"), failed);
    connect(close, &QPushButton::clicked, this, [this] { leave(); });
    failColumn->addWidget(close, 0, Qt::AlignHCenter);
    failColumn->addStretch(1);
    body_->addWidget(failed);

    pictureArea_ = new QWidget(body_);
    view_ = new engine_qt::TextureView(pictureArea_);
    view_->setObjectName(QStringLiteral("stepPreviewTexture"));
    body_->addWidget(pictureArea_);
    column->addWidget(body_, 1);

    bottom_ = buildBottomBar();
    bottom_->hide();
    column->addWidget(bottom_);

    posTimer_ = new QTimer(this);
    posTimer_->setInterval(kStepPreviewTickMs);
    connect(posTimer_, &QTimer::timeout, this, [this] { tick(); });
}

StepPreviewScreen::~StepPreviewScreen() { cleanup(); }

QWidget* StepPreviewScreen::buildTopBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    auto* back = stepPreviewButton(QStringLiteral("←"), QStringLiteral("stepPreviewBack"), bar);
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    row->addWidget(back);
    auto* title = stepPreviewText(QStringLiteral("Preview"), bar, 18, "white");
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(title, 1);
    audioNote_ = stepPreviewText(QString(), bar, 11, "#888");
    audioNote_->setObjectName(QStringLiteral("stepPreviewAudioNote"));
    row->addWidget(audioNote_);
    return bar;
}

QWidget* StepPreviewScreen::buildBottomBar()
{
    auto* bottom = new QWidget(this);
    auto* column = new QVBoxLayout(bottom);
    column->setContentsMargins(12, 4, 12, 10);
    auto* note = stepPreviewText(QStringLiteral("ⓘ  Preview quality only. Final export will be in full HD quality."), bottom,
                                 12, "#aaa");
    column->addWidget(note);
    auto* row = new QHBoxLayout;
    pause_ = stepPreviewButton(QStringLiteral("❚❚"), QStringLiteral("stepPreviewPause"), bottom);
    connect(pause_, &QPushButton::clicked, this, [this] { togglePause(); });
    row->addWidget(pause_);
    readout_ = stepPreviewText(QString(), bottom, 14, "white");
    readout_->setObjectName(QStringLiteral("stepPreviewReadout"));
    readout_->setFont(QFont(QStringLiteral("monospace")));
    row->addWidget(readout_);
    row->addStretch(1);
    auto* close = stepPreviewButton(QStringLiteral("✕  Close"), QStringLiteral("stepPreviewClose"), bottom);
    connect(close, &QPushButton::clicked, this, [this] { leave(); });
    row->addWidget(close);
    column->addLayout(row);
    return bottom;
}

void StepPreviewScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (opened_)
        return;
    opened_ = true;
    if (Navigator* nav = Navigator::of(this))
        connect(nav, &Navigator::pageLeft, this, [this](QWidget* page) {
            if (page == this)
                cleanup();
        });
    runReported(buildAndStart(), this, "[StepPreview]");
}

void StepPreviewScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePicture();
}

// 85 % of the width for a wide picture, all of it for a tall one, within the height.
void StepPreviewScreen::placePicture()
{
    const QRect free = pictureArea_->rect().adjusted(12, 12, -12, -12);
    const double aspect = data_ && data_->aspectRatio > 0 ? data_->aspectRatio : 16.0 / 9.0;
    double w = aspect >= 1 ? 0.85 * free.width() : free.width();
    double h = w / aspect;
    if (h > free.height()) {
        h = free.height();
        w = h * aspect;
    }
    const QSize size(int(std::lround(w)), int(std::lround(h)));
    view_->setGeometry(QRect(QPoint(free.center().x() - size.width() / 2, free.center().y() - size.height() / 2), size));
}

void StepPreviewScreen::setPhase(Phase phase)
{
    phase_ = phase;
    waitText_->setText(phase == Phase::loading ? QStringLiteral("Loading preview...") : QStringLiteral("Preparing..."));
    body_->setCurrentIndex(phase == Phase::failed ? 1 : phase == Phase::started ? 2 : 0);
    bottom_->setVisible(phase == Phase::started);
    placePicture();
}

QCoro::Task<void> StepPreviewScreen::buildAndStart()
{
    qInfo().noquote() << "[StepPreview] screen opened — building params...";
    QPointer<StepPreviewScreen> self(this);
    try {
        auto loading = loader_();
        std::optional<PreviewData> data = co_await loading;
        if (!self || closed_) {
            if (data) // nobody else will delete it
                QDir(data->workDir).removeRecursively();
            co_return;
        }
        if (!data) {
            setPhase(Phase::failed);
            co_return;
        }
        data_ = std::move(data);
        setPhase(Phase::loading);
        auto starting = startPreview();
        co_await starting;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[StepPreview] build failed:" << e.what();
        if (self && !closed_)
            setPhase(Phase::failed);
    }
}

QCoro::Task<Json> StepPreviewScreen::withGpuKeys(Json map)
{
    try {
        auto zeroCopying = SettingsService::getZeroCopyGpu();
        const bool zeroCopy = co_await zeroCopying;
        bool engineZeroCopy = false;
        if (!zeroCopy) {
            auto reading = SettingsService::getVideoEngine();
            const QString engine = co_await reading;
            engineZeroCopy = engine == QLatin1String("zerocopy");
        }
        map["studioZeroCopy"] = zeroCopy || engineZeroCopy;
        bool gpuDecode = zeroCopy;
        if (!zeroCopy) {
            auto reading = SettingsService::getVideoDecoder();
            const QString decoder = co_await reading;
            gpuDecode = decoder != QLatin1String("software");
        }
        map["gfxGpuDecode"] = gpuDecode;
        map["gfxZeroCopy"] = zeroCopy;
        auto presenting = SettingsService::getGpuPreview();
        const bool present = co_await presenting;
        map["gpuPreviewPresent"] = present;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[StepPreview] settings not read:" << e.what();
    }
    co_return map;
}

QCoro::Task<void> StepPreviewScreen::startPreview()
{
    QPointer<StepPreviewScreen> self(this);
    const int tracks = data_->audioTracks.is_array() ? int(data_->audioTracks.size()) : 0;
    qInfo().noquote() << QStringLiteral("[StepPreview] starting: duration=%1s aspect=%2 audioTracks=%3")
                             .arg(data_->durationSec).arg(data_->aspectRatio).arg(tracks);
    audioNote_->setText(tracks >= 2 ? QStringLiteral("%1 audio tracks").arg(tracks) : QString());
    auto keying = withGpuKeys(data_->params);
    data_->params = co_await keying;
    if (!self || closed_)
        co_return;
    auto starting = engine_->startPreview(data_->params);
    const std::optional<qint64> id = co_await starting;
    if (!self || closed_)
        co_return;
    if (!id) {
        qWarning().noquote() << "[StepPreview] start failed: the engine gave no preview";
        setPhase(Phase::failed);
        co_return;
    }
    textureId_ = id;
    view_->setTextureId(*id);
    setPhase(Phase::started);
    clock_.start();
    clockOffsetMs_ = 0;
    positionMs_ = 0;
    tick();
    posTimer_->start();
}

void StepPreviewScreen::tick()
{
    if (closed_ || phase_ != Phase::started || paused_ || !data_)
        return;
    const int length = int(std::lround(data_->durationSec * 1000));
    positionMs_ = int(std::clamp<qint64>(clockOffsetMs_ + clock_.elapsed(), 0, std::max(0, length)));
    readout_->setText(formatTime(positionMs_, data_->durationSec));
}

void StepPreviewScreen::togglePause()
{
    if (paused_) {
        clock_.start();
        clockOffsetMs_ = positionMs_;
        paused_ = false;
    } else {
        paused_ = true;
    }
    pause_->setText(paused_ ? QStringLiteral("▶") : QStringLiteral("❚❚"));
    tick();
}

QString StepPreviewScreen::formatTime(int positionMs, double durationSec)
{
    const qint64 length = std::clamp<qint64>(std::llround(durationSec * 1000), 1, 999999999);
    const auto clock = [](qint64 ms) {
        const qint64 s = ms / 1000;
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    return clock(std::clamp<qint64>(positionMs, 0, length)) + QStringLiteral(" / ") + clock(length);
}

void StepPreviewScreen::cleanup()
{
    if (closed_)
        return;
    closed_ = true;
    qInfo().noquote() << "[StepPreview] stopped at" << positionMs_ << "ms";
    posTimer_->stop();
    runReported(engine_->stopPreview(), nullptr, "[StepPreview]");
    if (data_ && !data_->workDir.isEmpty())
        QDir(data_->workDir).removeRecursively();
}

void StepPreviewScreen::leave()
{
    cleanup();
    if (Navigator* nav = Navigator::of(this))
        nav->remove(this);
}

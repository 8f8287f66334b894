#include "app/screens/live_studio/sources/network_sources.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/live_dialog_field.h"
#include "app/widgets/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {
namespace network_sources_parts {

QLabel* plainLine(const QString& text, const ZqTextStyle& style, QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    style.applyTo(label);
    label->setText(text);
    return label;
}

const LiveSource* networkBox(const LiveScene& scene, int window)
{
    if (window < 0 || window >= static_cast<int>(scene.windows.size()))
        return nullptr;
    const auto& box = scene.windows[static_cast<std::size_t>(window)];
    return box && box->type == LiveSourceType::network ? &*box : nullptr;
}

bool sameStatus(const NetworkSourceStatus& a, const NetworkSourceStatus& b)
{
    return a.state == b.state && a.retries == b.retries && a.error == b.error;
}

} // namespace network_sources_parts
} // namespace

namespace nsp = network_sources_parts;

NetworkSources::NetworkSources(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveNetworkSources"));
}

NetworkSources* NetworkSources::attach(LiveStudio* screen)
{
    return screen_part::attach<NetworkSources>(screen);
}

NetworkSources* NetworkSources::of(const LiveStudio* screen)
{
    return screen_part::find<NetworkSources>(screen, QStringLiteral("liveNetworkSources"));
}

void NetworkSources::install()
{
    QPointer<NetworkSources> self(this);
    if (SourcePicker* picker = SourcePicker::of(screen_))
        picker->asks.networkSource = [self]() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
            if (!self)
                co_return std::nullopt;
            auto asking = self->askNetworkSource();
            const std::optional<Answer> answer = co_await asking;
            if (!answer)
                co_return std::nullopt;
            co_return std::make_pair(answer->name, answer->url);
        };
    auto previous = screen_->hooks().pollNetworkSources;
    screen_->hooks().pollNetworkSources = [self, previous] {
        if (previous)
            previous();
        if (self)
            runLogged(self->pollNetworkSources(), "network-sources");
    };
}

QCoro::Task<std::optional<NetworkSources::Answer>> NetworkSources::askNetworkSource(QString initialUrl,
                                                                                     QString initialName)
{
    QPointer<LiveStudio> screen(screen_);
    const ZqColors& c = DeskKit::colors(screen_);
    // The fields belong to the dialog and go with it.
    auto* dialog = new LiveDialog(tr("Network camera"));
    dialog->setObjectName(QStringLiteral("networkSourceDialog"));
    auto* body = new QWidget(dialog);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* name = new LiveDialogField(LiveDialog::fieldDecoration(tr("Name (optional)")), LiveDialog::fieldTextStyle(), body);
    name->setObjectName(QStringLiteral("netName"));
    name->lineEdit()->setText(initialName);
    auto* address = new LiveDialogField(LiveDialog::fieldDecoration(QStringLiteral("rtsp://user:password@192.168.1.20:554/stream")),
                                        LiveDialog::fieldTextStyle(), body);
    address->setObjectName(QStringLiteral("netAddress"));
    address->lineEdit()->setText(initialUrl);
    address->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    auto* error = nsp::plainLine(QString(), ZqText::body(c).colored(ZqText::color(c.red)), body, "netError");
    error->hide();
    column->addWidget(name);
    column->addWidget(address);
    column->addWidget(error);
    dialog->setContent(body);
    QObject::connect(name->lineEdit(), &QLineEdit::returnPressed, address->lineEdit(),
                     [address] { address->lineEdit()->setFocus(); });
    auto submit = [dialog, name, address, error] {
        const std::optional<QString> accepted = normalizeNetworkSourceUrl(address->lineEdit()->text());
        if (!accepted) {
            error->setText(tr("Enter a stream address that starts with ") + networkSourceSchemesHint());
            error->show();
            address->setError(true);
            // The dialog grows to show the message.
            for (QWidget* w = dialog->parentWidget(); w; w = w->parentWidget())
                if (auto* overlay = qobject_cast<ZqOverlay*>(w)) {
                    dialog->updateGeometry();
                    overlay->place();
                    break;
                }
            return;
        }
        dialog->close(QVariant(QStringList{name->lineEdit()->text().trimmed(), *accepted}));
    };
    QObject::connect(address->lineEdit(), &QLineEdit::returnPressed, dialog, submit);
    dialog->setActions({LiveDialog::quietAction(tr("Cancel"), [dialog] { dialog->close(std::nullopt); }),
                        LiveDialog::primaryAction(tr("Use stream"), submit)});
    QTimer::singleShot(0, address->lineEdit(), [address] { address->lineEdit()->setFocus(); });
    auto asking = LiveDialog::run(screen_, dialog);
    const std::optional<QVariant> result = co_await asking;
    if (!screen || !result || !result->isValid())
        co_return std::nullopt;
    const QStringList parts = result->toStringList();
    if (parts.size() != 2)
        co_return std::nullopt;
    co_return Answer{parts[0], parts[1]};
}

QCoro::Task<void> NetworkSources::changeNetworkSource(QString sceneId, int window)
{
    QPointer<NetworkSources> self(this);
    LiveScene* scene = screen_->state().sceneById(sceneId);
    const LiveSource* source = scene ? nsp::networkBox(*scene, window) : nullptr;
    if (!source)
        co_return;
    auto asking = askNetworkSource(source->path.value_or(QString()), source->netName.value_or(QString()));
    const std::optional<Answer> answer = co_await asking;
    if (!self || !answer)
        co_return;
    LiveStudioState& s = screen_->state();
    scene = s.sceneById(sceneId);
    if (!scene || !nsp::networkBox(*scene, window))
        co_return;
    LiveSource& box = *scene->windows[static_cast<std::size_t>(window)];
    box.path = answer->url;
    box.netName = answer->name;
    screen_->pcLayout().rebuild();
    // The errors of the new address are offered again.
    const QString prefix = answer->url + QLatin1Char('|');
    for (auto it = errorsShown_.begin(); it != errorsShown_.end();)
        it = it->startsWith(prefix) ? errorsShown_.erase(it) : std::next(it);
    screen_->saveScenes();
    s.lastScenePayload.clear();
    if (s.previewOn) {
        auto pushing = screen_->pushActiveScene();
        co_await pushing;
    }
}

QCoro::Task<void> NetworkSources::pollNetworkSources()
{
    // One tick at a time: an older reply must not overwrite a newer state.
    if (polling_)
        co_return;
    QPointer<NetworkSources> self(this);
    const LiveStudioState& s = screen_->state();
    const LiveScene* program = s.activeScene();
    if (!program || !s.previewOn) {
        netStatus_.clear();
        co_return;
    }
    polling_ = true;
    const QString programId = program->id;
    const int count = static_cast<int>(program->windows.size());
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const LiveScene* scene = screen_->state().sceneById(programId);
        const LiveSource* source = scene ? nsp::networkBox(*scene, i) : nullptr;
        if (!source) {
            changed = netStatus_.erase(i) > 0 || changed;
            continue;
        }
        const QString address = source->path.value_or(QString());
        auto asking = LiveStreamService::networkStatus(i);
        const std::optional<NetworkSourceStatus> reply = co_await asking;
        if (!self)
            co_return;
        if (!reply)
            continue;
        const auto stored = netStatus_.find(i);
        if (stored == netStatus_.end() || !nsp::sameStatus(stored->second, *reply)) {
            netStatus_[i] = *reply;
            changed = true;
        }
        const QString error = reply->error.trimmed();
        if (!error.isEmpty() && (reply->state == QLatin1String("reconnecting") || reply->state == QLatin1String("error")))
            offerError(i, address, error);
    }
    polling_ = false;
    if (changed && screen_->state().inspector == StudioInspector::source)
        screen_->pcLayout().rebuild();
}

void NetworkSources::offerError(int window, const QString& address, const QString& error)
{
    const QString key = address + QLatin1Char('|') + error;
    if (errorsShown_.count(key) || errorOpen_ || !studioOnTop())
        return;
    errorsShown_.insert(key);
    errorOpen_ = true;
    QPointer<NetworkSources> self(this);
    QTimer::singleShot(0, this, [self, window, error] {
        if (!self || !self->screen_->isVisible()) {
            if (self)
                self->errorOpen_ = false;
            return;
        }
        runLogged(self->showNetworkError(window, error), "network-sources");
    });
}

bool NetworkSources::studioOnTop() const
{
    if (ZqOverlay::topOf(screen_->window()))
        return false;
    const Navigator* nav = Navigator::of(Navigator::pageOf(screen_));
    return !nav || nav->currentPage() == Navigator::pageOf(screen_);
}

// The error dialog's answers. Kept out of the coroutine: a local type inside one
// crashed the compiler in some unity batches.
constexpr int kNetErrClose = 0;
constexpr int kNetErrChange = 1;
constexpr int kNetErrRetry = 2;

QCoro::Task<void> NetworkSources::showNetworkError(int window, QString error)
{
    QPointer<NetworkSources> self(this);
    errorOpen_ = true;
    const LiveScene* program = screen_->state().activeScene();
    const LiveSource* source = program ? nsp::networkBox(*program, window) : nullptr;
    const QString sceneId = program ? program->id : QString();
    const QString label = source ? BoxSources::srcLabel(*source) : QString();
    const QString shown = source ? maskedNetworkAddress(source->path.value_or(QString())) : QString();
    qInfo().noquote() << "network camera" << shown << "not connecting:" << error;
    const ZqColors& c = DeskKit::colors(screen_);
    auto* dialog = new LiveDialog(tr("Network camera not connecting"));
    dialog->setObjectName(QStringLiteral("networkErrorDialog"));
    auto* body = new QWidget(dialog);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(nsp::plainLine(label, ZqText::title(c), body, "netErrLabel"));
    column->addWidget(nsp::plainLine(shown, ZqText::sub(c), body, "netErrAddress"));
    column->addWidget(nsp::plainLine(tr("The app keeps trying in the background. The stream said:"), ZqText::body(c), body,
                                     "netErrSaid"));
    column->addWidget(nsp::plainLine(error, ZqText::body(c).colored(ZqText::color(c.red)), body, "netErrText"));
    dialog->setContent(body);
    dialog->setActions({LiveDialog::quietAction(tr("Close"), [dialog] { dialog->close(QVariant(kNetErrClose)); }),
                        LiveDialog::quietAction(tr("Change address"), [dialog] { dialog->close(QVariant(kNetErrChange)); }),
                        LiveDialog::primaryAction(tr("Retry now"), [dialog] { dialog->close(QVariant(kNetErrRetry)); })});
    errorDialog_ = dialog;
    auto asking = LiveDialog::run(screen_, dialog);
    const std::optional<QVariant> result = co_await asking;
    if (!self)
        co_return;
    errorOpen_ = false;
    const int choice = result && result->isValid() ? result->toInt() : kNetErrClose;
    if (choice == kNetErrChange && source) {
        auto changing = changeNetworkSource(sceneId, window);
        co_await changing;
    } else if (choice == kNetErrRetry) {
        auto sending = LiveStreamService::reconnectNetwork(window);
        co_await sending;
    }
}

QString NetworkSources::netStateLabel(const std::optional<NetworkSourceStatus>& status)
{
    if (!status)
        return tr("Not on air");
    if (status->state == QLatin1String("live"))
        return tr("Live");
    if (status->state == QLatin1String("connecting"))
        return tr("Connecting…");
    if (status->state == QLatin1String("reconnecting"))
        return tr("Reconnecting (try %1)…").arg(status->retries);
    if (status->state == QLatin1String("error"))
        return tr("Not connected");
    return QString();
}

std::optional<NetworkSourceStatus> NetworkSources::status(int window) const
{
    const auto it = netStatus_.find(window);
    return it == netStatus_.end() ? std::nullopt : std::optional<NetworkSourceStatus>(it->second);
}

QWidget* NetworkSources::errorDialog() const
{
    return errorDialog_;
}

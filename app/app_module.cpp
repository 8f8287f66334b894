// Entry of the application module: the runner loads this library from its data
// folder and calls tarnwick_app_main to get the root view of the main window.
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

#include "engine/method_channel.h"
#include "engine_qt/app_module.h"
#include "engine_qt/embedding.h"
#include "platform/edition.h"

namespace {

constexpr const char* kFrameForgeChannel = "com.orv.pellorin.tarnwickapp/frame_forge";

// Until the start-up screens exist, the root is one page that shows the edition and
// whether the native library answers on its channel.
QWidget* buildPlaceholder(engine_qt::Embedding* embedding)
{
    auto* root = new QWidget();
    root->setObjectName("appRoot");
    root->setStyleSheet("#appRoot { background: #0D1B2A; } QLabel { color: #E0E6ED; }");
    auto* layout = new QVBoxLayout(root);
    auto* title = new QLabel(QString::fromUtf8(platform::kEditionTitle), root);
    QFont f = title->font();
    f.setPointSize(28);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto* status = new QLabel(QStringLiteral("Checking the native library…"), root);
    status->setObjectName("nativeStatus");
    status->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(status);
    layout->addStretch(1);

    if (!embedding) {
        status->setText(QStringLiteral("Native library: not available"));
        return root;
    }
    auto channel = std::make_shared<engine::MethodChannel>(embedding->messenger(), kFrameForgeChannel);
    QPointer<QLabel> label(status);
    auto show = [label](const QString& text) {
        std::printf("[App] frame_forge ping: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        if (label)
            label->setText(QStringLiteral("Native library: ") + text);
    };
    channel->invokeMethod(
        "ping", {},
        std::make_unique<engine::MethodResultFunctions>(
            [show, channel](const engine::EncodableValue& v) {
                const auto* s = v.getIf<std::string>();
                show(s ? QString::fromStdString(*s) : QStringLiteral("unexpected answer"));
            },
            [show](const std::string& code, const std::string& message, const engine::EncodableValue&) {
                show(QString::fromStdString(code + " " + message));
            },
            [show]() { show(QStringLiteral("not available")); }));
    return root;
}

} // namespace

extern "C" __attribute__((visibility("default"))) QWidget*
tarnwick_app_main(const engine_qt::AppLaunchContext* context)
{
    return buildPlaceholder(context ? context->embedding : nullptr);
}

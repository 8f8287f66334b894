#include "app/screens/upload_queue_screen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/services/upload_queue_service.h"
#include "app/utils/reported_task.h"
#include "app/widgets/glyph_icons.h"

namespace {

QCoro::Task<void> loadUploadQueue(QPointer<UploadQueueScreen> screen)
{
    auto loading = UploadQueueService::instance().ensureLoaded();
    co_await loading;
    if (screen)
        screen->rebuild();
}

} // namespace

UploadQueueScreen::UploadQueueScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("My Uploads"), QStringLiteral("uploadQueue"), 720, parent)
{
    QPointer<UploadQueueScreen> self(this);
    UploadQueueService::instance().addListener([self] {
        if (self)
            self->rebuild();
    });
    runReported(loadUploadQueue(self), this, "[UploadQueue]");
}

QString UploadQueueScreen::statusText(const QString& status)
{
    if (status == QLatin1String("queued"))
        return QStringLiteral("Waiting to send");
    if (status == QLatin1String("converting"))
        return QStringLiteral("Converting");
    if (status == QLatin1String("uploading"))
        return QStringLiteral("Uploading");
    if (status == QLatin1String("finalizing"))
        return QStringLiteral("Finishing");
    if (status == QLatin1String("done"))
        return QStringLiteral("Sent");
    if (status == QLatin1String("cancelled"))
        return QStringLiteral("Cancelled");
    return QStringLiteral("Failed");
}

void UploadQueueScreen::rebuild()
{
    setLoading(false);
    clearColumn();
    const std::optional<UploadTask>& task = UploadQueueService::instance().current();
    if (!task) {
        auto* empty = new QLabel(QStringLiteral("No uploads yet"));
        empty->setObjectName(QStringLiteral("uploadQueueEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; padding-top: 60px;"));
        column()->addWidget(empty);
        return;
    }
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    auto* state = new QLabel(statusText(uploadTaskStatusName(task->status)) + (task->stageLabel.isEmpty() ? QString() : QStringLiteral(" · ") + task->stageLabel));
    state->setObjectName(QStringLiteral("uploadQueueStatus"));
    state->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(state);
    if (task->errorMsg && !task->errorMsg->isEmpty()) {
        auto* error = smallText(*task->errorMsg, body);
        error->setStyleSheet(QStringLiteral("color: #d32f2f;"));
        v->addWidget(error);
    }
    for (const UploadFileRef& f : task->files) {
        const QString name = f.stagePath.mid(f.stagePath.lastIndexOf(QLatin1Char('/')) + 1);
        v->addWidget(smallText((f.uploadedFileId ? QStringLiteral("✓  ") : QStringLiteral("•  ")) + name, body));
    }
    const QString title = task->kind == QLatin1String("news") ? QStringLiteral("News video") : QStringLiteral("Project");
    column()->addWidget(card(title, task->id, body));
    column()->addStretch();
}

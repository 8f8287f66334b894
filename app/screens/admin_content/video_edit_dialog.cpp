#include "app/screens/admin_content/video_edit_dialog.h"

#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/notice.h"

#include <qcoro/qcorotask.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

VideoEditDialog::VideoEditDialog(QString editionKey, QString editionLabel, std::optional<nlohmann::ordered_json> existing,
                                 QWidget* snackHost, QWidget* parent)
    : ContentEditDialog(std::move(editionKey), std::move(editionLabel), std::move(existing), snackHost, parent)
{
    setObjectName(QStringLiteral("videoEditDialog"));
    setWindowTitle(existing_ ? QStringLiteral("Edit Tutorial Video") : QStringLiteral("Add Tutorial Video"));
    setMinimumWidth(460);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(windowTitle(), this);
    ThemedStyle::set(heading, QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(heading);
    auto* form = new QFormLayout();
    title_ = new QLineEdit(existing_ ? AdminReply::text(*existing_, "title") : QString(), this);
    title_->setPlaceholderText(QStringLiteral("e.g. Getting Started"));
    link_ = new QLineEdit(existing_ ? AdminReply::text(*existing_, "youtube_url") : QString(), this);
    link_->setPlaceholderText(QStringLiteral("https://www.youtube.com/watch?v=..."));
    link_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    form->addRow(QStringLiteral("Title"), title_);
    form->addRow(QStringLiteral("YouTube URL"), link_);
    column->addLayout(form);
    auto* hint = new QLabel(QStringLiteral("A watch, youtu.be or shorts link, or the 11-character video id."), this);
    ThemedStyle::set(hint, QStringLiteral("font-size:11px;color:#525252;"));
    column->addWidget(hint);
    addButtons(column);
}

QCoro::Task<void> VideoEditDialog::save()
{
    const QString title = title_->text().trimmed();
    const QString link = link_->text().trimmed();
    if (title.isEmpty() || link.isEmpty()) {
        Notice::show(this, title.isEmpty() ? QStringLiteral("Title cannot be empty") : QStringLiteral("YouTube URL cannot be empty"));
        co_return;
    }
    nlohmann::ordered_json body;
    QString path;
    if (existing_) {
        path = QStringLiteral("tutorial_videos/update");
        body["id"] = existing_->contains("id") ? (*existing_)["id"] : nlohmann::ordered_json();
    } else {
        path = QStringLiteral("tutorial_videos/create");
        body["reseller_key"] = key_.toStdString();
    }
    body["title"] = title.toStdString();
    body["youtube_url"] = link.toStdString();
    auto sending = ApiService::instance().post(path, body);
    auto finishing = finishSave(std::move(sending), existing_ ? QStringLiteral("Video updated") : QStringLiteral("Video added to ") + label_);
    co_await finishing;
}

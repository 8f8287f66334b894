#include "app/screens/raw_reports/raw_review_screen.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/raw_reports/raw_report_list.h"
#include "app/screens/raw_reports/raw_report_top_bar.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/drive_download_service.h"
#include "app/services/drive_http.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_download_service.h"
#include "app/services/settings_service.h"
#include "app/services/user_roles.h"
#include "app/utils/app_dirs.h"
#include "app/utils/clipboard_url.h"
#include "app/utils/heif_picture.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/project_frame_repair_service.h"
#include "app/widgets/report_dialogs.h"
#include "app/widgets/spinner.h"
#include "app/widgets/video_popup.h"

namespace {

using Json = nlohmann::ordered_json;

std::vector<Json> rawReviewFiles(const Json& report)
{
    std::vector<Json> files;
    if (const auto it = report.find("files"); it != report.end() && it->is_array())
        for (const Json& f : *it)
            if (f.is_object())
                files.push_back(f);
    return files;
}

// A picture from its bytes: Qt's readers first, then HEIC through libheif from a private
// temporary file (libheif reads files).
QImage rawReviewDecode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (!image.isNull())
        return image;
    QTemporaryFile temp(AppDirs::cacheSubDirSync(QStringLiteral("tmp")) + QStringLiteral("/picture_XXXXXX.heic"));
    if (!temp.open() || temp.write(bytes) != bytes.size())
        return {};
    temp.flush();
    return HeifPicture::decode(temp.fileName());
}

} // namespace

RawReviewScreen::RawReviewScreen(Json report, QWidget* parent) : QWidget(parent), report_(std::move(report))
{
    setObjectName(QStringLiteral("rawReviewScreen"));
    // Unlike the list, only a missing status counts as pending here: an empty one is
    // treated as published and offers "Edit link".
    const auto status = report_.find("status");
    status_ = status == report_.end() || status->is_null() ? QStringLiteral("pending") : RawReportList::text(report_, "status");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(rawReportTopBar(this, QStringLiteral("rawReviewTopBar"),
                                       agency() ? QStringLiteral("Review raw report") : QStringLiteral("Report details"),
                                       QStringLiteral("rawReviewHeading")));
    refresh();
    AppErrorHooks::runGuarded(initToken());
}

RawReviewScreen::~RawReviewScreen() = default;

bool RawReviewScreen::agency() const { return AuthService::instance().roles().userType() == QLatin1String("agency"); }

bool RawReviewScreen::isProjectUpload() const
{
    for (const Json& f : rawReviewFiles(report_)) {
        const QString name = RawReportList::text(f, "name").toLower();
        if (name == QLatin1String("project.jq") || name == QLatin1String("project.json"))
            return true;
    }
    return false;
}

int RawReviewScreen::hoursFrom(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

void RawReviewScreen::notice(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text, 2000);
    else
        Notice::show(this, text, 2000);
}

QCoro::Task<void> RawReviewScreen::initToken()
{
    QPointer<RawReviewScreen> self(this);
    try {
        auto asking = agency() ? AuthService::instance().driveAccessToken() : AuthService::instance().reporterDriveAccessToken();
        const Json reply = co_await asking;
        if (!self)
            co_return;
        const QString token = RawReportList::text(reply, "access_token");
        if (AccountChrome::replyOk(reply) && !token.isEmpty())
            token_ = token;
        else
            error_ = RawReportList::replyMessage(reply, QStringLiteral("Google Drive not connected"));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        error_ = NetworkErrorHandler::friendly(e);
    }
    loading_ = false;
    refresh();
    if (!token_.isEmpty()) {
        auto loading = loadScript();
        co_await loading;
    }
}

QCoro::Task<void> RawReviewScreen::loadScript()
{
    const QString scriptId = RawReportList::text(report_, "script_drive_id");
    if (scriptId.isEmpty() || token_.isEmpty())
        co_return;
    QPointer<RawReviewScreen> self(this);
    scriptLoading_ = true;
    scriptFailed_ = false;
    refresh();
    try {
        auto fetching = DriveDownloadService::fetchText(token_, scriptId);
        const QString text = co_await fetching;
        if (!self)
            co_return;
        script_ = text;
    } catch (const std::exception&) {
        if (!self)
            co_return;
        scriptFailed_ = true;
    }
    scriptLoading_ = false;
    refresh();
}

void RawReviewScreen::refresh()
{
    if (body_) {
        column_->removeWidget(body_);
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const ThemeColors& c = AppTheme::current().colors;
    body_ = new QWidget(this);
    // The content and, while a review call runs, a veil over it share one cell.
    auto* stack = new QGridLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(body_);
    stack->addWidget(content, 0, 0);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(16, 12, 16, 12);
    column_->addWidget(body_, 1);
    if (loading_) {
        auto* spin = new Spinner(32, 3, body_);
        spin->setColour(c.primary);
        v->addStretch(1);
        v->addWidget(spin, 0, Qt::AlignCenter);
        v->addStretch(1);
        return;
    }
    if (error_) {
        auto* text = new QLabel(agency() ? QStringLiteral("Google Drive is not available: ") + *error_
                                         : QStringLiteral("Your files are not available right now. Please try again later."),
                                body_);
        text->setObjectName(QStringLiteral("rawReviewError"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        v->addWidget(text, 1);
        return;
    }
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* col = new QVBoxLayout(inner);
    col->setSpacing(8);
    const QString titleText = RawReportList::text(report_, "title");
    auto* title = new QLabel(titleText.isEmpty() ? QStringLiteral("Untitled report") : titleText, inner);
    title->setObjectName(QStringLiteral("rawReviewTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;"));
    col->addWidget(title);
    if (agency() && isProjectUpload()) {
        auto* hint = new QLabel(QStringLiteral("This is a full project. Open it to download every file and continue editing. "
                                               "Files are saved to your download folder and reused next time."),
                                inner);
        hint->setWordWrap(true);
        col->addWidget(hint);
        auto* buttons = new QHBoxLayout;
        auto* openButton = new QPushButton(QStringLiteral("Open in editor"), inner);
        openButton->setObjectName(QStringLiteral("rawReviewOpenProject"));
        connect(openButton, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(openProject(false)); });
        auto* again = new QPushButton(QStringLiteral("Redownload"), inner);
        again->setObjectName(QStringLiteral("rawReviewRedownload"));
        connect(again, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(openProject(true)); });
        for (QPushButton* b : {openButton, again}) {
            b->setMinimumHeight(36);
            b->setStyleSheet(QStringLiteral("QPushButton{padding:6px 16px;}"));
        }
        openButton->setDefault(true);
        buttons->addWidget(openButton);
        buttons->addWidget(again);
        buttons->addStretch(1);
        col->addLayout(buttons);
    }
    const auto files = rawReviewFiles(report_);
    auto* filesHead = new QLabel(QStringLiteral("Files (%1)").arg(files.size()), inner);
    filesHead->setObjectName(QStringLiteral("rawReviewFilesHead"));
    filesHead->setStyleSheet(QStringLiteral("font-weight:600;"));
    col->addWidget(filesHead);
    if (files.empty())
        col->addWidget(new QLabel(QStringLiteral("No files attached."), inner));
    for (int i = 0; i < int(files.size()); ++i) {
        const bool picture = RawReportList::text(files[i], "mime").startsWith(QLatin1String("image"));
        const QString name = RawReportList::text(files[i], "name");
        auto* rowButton = new QPushButton(inner);
        rowButton->setObjectName(QStringLiteral("rawReviewFile"));
        rowButton->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:8px;border:1px solid %1;border-radius:8px;}")
                                     .arg(c.outlineVariant.name()));
        rowButton->setText((picture ? QStringLiteral("🖼  ") : QStringLiteral("🎞  ")) +
                           rowButton->fontMetrics().elidedText(name.isEmpty() ? QStringLiteral("File") : name, Qt::ElideRight, 480) +
                           QStringLiteral("   ▶"));
        connect(rowButton, &QPushButton::clicked, this, [this, i] { AppErrorHooks::runGuarded(viewFile(i)); });
        col->addWidget(rowButton);
    }
    auto* scriptHead = new QLabel(QStringLiteral("Script"), inner);
    scriptHead->setStyleSheet(QStringLiteral("font-weight:600;"));
    col->addWidget(scriptHead);
    if (RawReportList::text(report_, "script_drive_id").isEmpty()) {
        col->addWidget(new QLabel(QStringLiteral("No script attached."), inner));
    } else if (scriptLoading_) {
        col->addWidget(new QLabel(QStringLiteral("Loading script…"), inner));
    } else if (script_ && !scriptFailed_) {
        auto* box = new QLabel(script_->trimmed().isEmpty() ? QStringLiteral("(empty)") : *script_, inner);
        box->setObjectName(QStringLiteral("rawReviewScript"));
        box->setWordWrap(true);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->setStyleSheet(QStringLiteral("border:1px solid %1;border-radius:8px;padding:10px;").arg(c.outlineVariant.name()));
        col->addWidget(box);
    } else {
        auto* problemRow = new QHBoxLayout;
        auto* problem = new QLabel(QStringLiteral("⚠ Could not load the script."), inner);
        problem->setObjectName(QStringLiteral("rawReviewScriptProblem"));
        auto* retry = new QPushButton(QStringLiteral("Retry"), inner);
        connect(retry, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(loadScript()); });
        problemRow->addWidget(problem, 1);
        problemRow->addWidget(retry);
        col->addLayout(problemRow);
    }
    col->addStretch(1);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);
    if (agency()) {
        auto* actions = new QHBoxLayout;
        const auto action = [&](const QString& text, const QString& name, auto run) {
            auto* b = new QPushButton(text, body_);
            b->setObjectName(name);
            b->setMinimumHeight(40);
            b->setEnabled(!busy_);
            connect(b, &QPushButton::clicked, this, [this, run] { AppErrorHooks::runGuarded((this->*run)()); });
            actions->addWidget(b, 1);
        };
        if (status_ == QLatin1String("pending")) {
            action(QStringLiteral("Approve"), QStringLiteral("rawReviewApprove"), &RawReviewScreen::approve);
            action(QStringLiteral("Reject"), QStringLiteral("rawReviewReject"), &RawReviewScreen::reject);
        } else if (status_ == QLatin1String("rejected")) {
            action(QStringLiteral("Approve"), QStringLiteral("rawReviewApprove"), &RawReviewScreen::approve);
        } else if (status_ == QLatin1String("approved")) {
            action(QStringLiteral("Mark published"), QStringLiteral("rawReviewPublish"), &RawReviewScreen::publish);
            action(QStringLiteral("Reject"), QStringLiteral("rawReviewReject"), &RawReviewScreen::reject);
        } else {
            action(QStringLiteral("Edit link"), QStringLiteral("rawReviewEditLink"), &RawReviewScreen::publish);
        }
        auto* barWidget = new QWidget(body_);
        barWidget->setObjectName(QStringLiteral("rawReviewActions"));
        barWidget->setLayout(actions);
        v->addWidget(barWidget);
    }
    if (busy_) {
        auto* veil = new QWidget(body_);
        veil->setObjectName(QStringLiteral("rawReviewBusy"));
        veil->setAttribute(Qt::WA_StyledBackground);
        veil->setStyleSheet(QStringLiteral("#rawReviewBusy{background:rgba(0,0,0,90);}"));
        auto* centre = new QVBoxLayout(veil);
        auto* spin = new Spinner(32, 3, veil);
        spin->setColour(c.primary);
        centre->addWidget(spin, 0, Qt::AlignCenter);
        stack->addWidget(veil, 0, 0);
    }
}

QCoro::Task<QByteArray> RawReviewScreen::fetchMedia(QString fileId)
{
    auto basing = DriveHttp::apiBase();
    const QString base = co_await basing;
    QNetworkAccessManager manager;
    QNetworkRequest request = DriveHttp::request(base + QStringLiteral("/drive/v3/files/") +
                                                     QString::fromLatin1(QUrl::toPercentEncoding(fileId)) + QStringLiteral("?alt=media"),
                                                 token_, 60000);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || code != 200)
        throw std::runtime_error("Could not load image");
    co_return reply->readAll();
}

QDialog* RawReviewScreen::buildPictureDialog(const QString& name, const QString& fileId)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("rawReviewPicture"));
    dialog->setWindowTitle(name);
    dialog->resize(720, 560);
    auto* v = new QVBoxLayout(dialog);
    auto* head = new QLabel(name, dialog);
    head->setStyleSheet(QStringLiteral("font-weight:600;"));
    v->addWidget(head);
    auto* scroll = new QScrollArea(dialog);
    scroll->setAlignment(Qt::AlignCenter);
    auto* picture = new QLabel(QStringLiteral("Loading…"), scroll);
    picture->setObjectName(QStringLiteral("rawReviewPictureImage"));
    picture->setAlignment(Qt::AlignCenter);
    scroll->setWidget(picture);
    scroll->setWidgetResizable(false);
    v->addWidget(scroll, 1);
    auto* row = new QHBoxLayout;
    auto* smaller = new QPushButton(QStringLiteral("−"), dialog);
    auto* bigger = new QPushButton(QStringLiteral("+"), dialog);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    row->addWidget(smaller);
    row->addWidget(bigger);
    row->addStretch(1);
    row->addWidget(close);
    v->addLayout(row);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto image = std::make_shared<QImage>();
    auto zoom = std::make_shared<double>(1.0);
    const auto show = [picture, image, zoom, scroll] {
        if (image->isNull())
            return;
        const QSize fit = image->size().scaled(scroll->viewport()->size() * *zoom, Qt::KeepAspectRatio);
        picture->setPixmap(QPixmap::fromImage(image->scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        picture->resize(fit);
    };
    connect(smaller, &QPushButton::clicked, dialog, [zoom, show] { *zoom = std::max(0.25, *zoom / 1.25); show(); });
    connect(bigger, &QPushButton::clicked, dialog, [zoom, show] { *zoom = std::min(8.0, *zoom * 1.25); show(); });
    QPointer<QLabel> target(picture);
    AppErrorHooks::runGuarded([](RawReviewScreen* screen, QString id, QPointer<QLabel> label, std::shared_ptr<QImage> img,
                                 std::function<void()> redraw) -> QCoro::Task<void> {
        QPointer<RawReviewScreen> self(screen);
        QImage decoded;
        try {
            auto fetching = screen->fetchMedia(id);
            decoded = rawReviewDecode(co_await fetching);
        } catch (const std::exception&) {
        }
        if (!self || !label)
            co_return;
        if (decoded.isNull()) {
            label->setText(QStringLiteral("Could not load image"));
            label->adjustSize();
            co_return;
        }
        *img = decoded;
        redraw();
    }(this, fileId, target, image, show));
    return dialog;
}

QCoro::Task<void> RawReviewScreen::viewFile(int index)
{
    const auto files = rawReviewFiles(report_);
    if (index < 0 || index >= int(files.size()))
        co_return;
    const QString id = RawReportList::text(files[index], "id");
    if (id.isEmpty() || token_.isEmpty())
        co_return;
    QString name = RawReportList::text(files[index], "name");
    if (name.isEmpty())
        name = QStringLiteral("File");
    if (RawReportList::text(files[index], "mime").startsWith(QLatin1String("image"))) {
        std::unique_ptr<QDialog> dialog(buildPictureDialog(name, id));
        dialog->exec();
        co_return;
    }
    auto basing = DriveHttp::apiBase();
    const QString base = co_await basing;
    auto showing = showVideoPopup(this, name, std::nullopt,
                                  base + QStringLiteral("/drive/v3/files/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) +
                                      QStringLiteral("?alt=media"),
                                  {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token_}});
    co_await showing;
}

QCoro::Task<void> RawReviewScreen::approve()
{
    ReportForm form;
    form.title = QStringLiteral("Approve & set time");
    form.text = QStringLiteral("How long will this report take to make? The reporter sees this as an estimate.");
    form.chips = {QStringLiteral("2h"), QStringLiteral("6h"), QStringLiteral("12h"), QStringLiteral("24h")};
    form.fields = {ReportField{QStringLiteral("Other (hours)"), QStringLiteral("e.g. 3"), RawReportList::text(report_, "eta_hours"), 1, false}};
    form.confirm = QStringLiteral("Approve");
    const std::optional<QStringList> answer = ReportDialogs::seam().form(this, form);
    if (!answer || answer->isEmpty())
        co_return;
    auto reviewing = review(QStringLiteral("approve"), QStringLiteral("approved"), std::nullopt, hoursFrom(answer->at(0)), std::nullopt);
    co_await reviewing;
}

QCoro::Task<void> RawReviewScreen::reject()
{
    ReportForm form;
    form.title = QStringLiteral("Reject report");
    form.fields = {ReportField{QStringLiteral("Reason (optional)"), QString(), QString(), 3, false}};
    form.confirm = QStringLiteral("Reject");
    form.destructive = true;
    const std::optional<QStringList> answer = ReportDialogs::seam().form(this, form);
    if (!answer || answer->isEmpty())
        co_return;
    auto reviewing = review(QStringLiteral("reject"), QStringLiteral("rejected"), answer->at(0).trimmed(), std::nullopt, std::nullopt);
    co_await reviewing;
}

QCoro::Task<void> RawReviewScreen::publish()
{
    QString link = RawReportList::text(report_, "published_url");
    if (link.isEmpty())
        link = ReportDialogs::seam().clipboardUrl().value_or(QString());
    ReportForm form;
    form.title = QStringLiteral("Publish — add live link");
    form.text = QStringLiteral("Paste the published video link (e.g. YouTube). The reporter will get this link and the report "
                               "is marked done.");
    form.fields = {ReportField{QStringLiteral("Video URL"), QStringLiteral("https://youtu.be/…"), link, 1, true}};
    form.confirm = QStringLiteral("Publish");
    const std::optional<QStringList> answer = ReportDialogs::seam().form(this, form);
    if (!answer || answer->isEmpty() || answer->at(0).trimmed().isEmpty())
        co_return;
    // Sent as typed: only opening it is limited to web addresses.
    auto reviewing = review(QStringLiteral("publish"), QStringLiteral("published"), std::nullopt, std::nullopt, answer->at(0).trimmed());
    co_await reviewing;
}

QCoro::Task<void> RawReviewScreen::review(QString action, QString newStatus, std::optional<QString> comment,
                                          std::optional<int> etaHours, std::optional<QString> publishedUrl)
{
    const qint64 id = RawReportList::number(report_, "id").value_or(0);
    if (id <= 0)
        co_return;
    QPointer<RawReviewScreen> self(this);
    busy_ = true;
    refresh();
    std::optional<QString> error;
    try {
        auto call = AuthService::instance().reviewRawReport(action, comment, etaHours, id, publishedUrl);
        const Json reply = co_await call;
        if (!AccountChrome::replyOk(reply))
            error = RawReportList::replyMessage(reply, QStringLiteral("Failed"));
    } catch (const std::exception& e) {
        error = NetworkErrorHandler::friendly(e);
    }
    if (!self)
        co_return;
    busy_ = false;
    if (error) {
        refresh();
        notice(*error, true);
        co_return;
    }
    report_["status"] = newStatus.toStdString();
    if (etaHours)
        report_["eta_hours"] = *etaHours;
    if (publishedUrl)
        report_["published_url"] = publishedUrl->toStdString();
    if (comment)
        report_["review_comment"] = comment->toStdString();
    status_ = newStatus;
    if (reviewed)
        reviewed(report_);
    refresh();
    notice(QStringLiteral("Updated"));
}

QCoro::Task<std::optional<QString>> RawReviewScreen::pickAgencyFolder(QWidget* context, bool first)
{
    ReportChoice ask;
    ask.title = first ? QStringLiteral("Select your download folder") : QStringLiteral("Change download folder");
    ask.text = QStringLiteral("Choose a folder where downloaded projects are saved. A fast local drive (SSD) is recommended "
                              "for the quickest downloads.");
    ask.buttons = {QStringLiteral("Cancel"), QStringLiteral("Choose folder")};
    ask.filled = 1;
    if (ReportDialogs::seam().choose(context, ask) != 1)
        co_return std::nullopt;
    const QString dir = ReportDialogs::seam().pickFolder(context, QStringLiteral("Select download folder"));
    if (dir.isEmpty())
        co_return std::nullopt;
    auto storing = SettingsService::setAgencyDownloadFolder(dir);
    co_await storing;
    co_return dir;
}

QCoro::Task<std::optional<QString>> RawReviewScreen::ensureAgencyFolder(QWidget* context)
{
    QPointer<QWidget> self(context);
    auto reading = SettingsService::getAgencyDownloadFolder();
    const QString folder = co_await reading;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        co_return folder;
    if (!self)
        co_return std::nullopt;
    auto picking = pickAgencyFolder(context, true);
    co_return co_await picking;
}

QCoro::Task<void> RawReviewScreen::openProject(bool force)
{
    if (token_.isEmpty())
        co_return;
    QPointer<RawReviewScreen> self(this);
    auto ensuring = ensureAgencyFolder(this);
    const std::optional<QString> chosen = co_await ensuring;
    if (!chosen || !self)
        co_return;
    const QString folder = *chosen;
    auto cancelled = std::make_shared<bool>(false);
    auto* progress = new QDialog(this);
    progress->setObjectName(QStringLiteral("rawReviewProgress"));
    progress->setWindowTitle(force ? QStringLiteral("Re-downloading project") : QStringLiteral("Opening project"));
    progress->setMinimumWidth(420);
    auto* pv = new QVBoxLayout(progress);
    auto* head = new QLabel(progress->windowTitle(), progress);
    head->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
    pv->addWidget(head);
    auto* bar = new QProgressBar(progress);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    pv->addWidget(bar);
    auto* line = new QLabel(QStringLiteral("Starting…"), progress);
    line->setObjectName(QStringLiteral("rawReviewProgressLine"));
    pv->addWidget(line);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), progress);
    cancel->setObjectName(QStringLiteral("rawReviewProgressCancel"));
    connect(cancel, &QPushButton::clicked, progress, [cancelled] { *cancelled = true; });
    pv->addWidget(cancel, 0, Qt::AlignRight);
    progress->setModal(true);
    progress->show();
    QPointer<QDialog> dialog(progress);
    std::optional<ProjectModel> project;
    std::optional<QString> error;
    try {
        auto opening = ProjectDownloadService::openReportProject(
            token_, folder, force, [cancelled] { return *cancelled; },
            [dialog, bar, line](int position, int count, double fraction, const QString& name) {
                if (!dialog)
                    return;
                if (count <= 0) {
                    bar->setRange(0, 0);
                } else {
                    bar->setRange(0, 1000);
                    bar->setValue(int(std::clamp((position + fraction) / count, 0.0, 1.0) * 1000));
                }
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                const QString shown = dot > 0 ? name.left(dot) : name;
                line->setText(name.isEmpty() ? QStringLiteral("Finishing…")
                                             : QStringLiteral("Downloading %1 (%2 of %3)").arg(shown).arg(position).arg(count));
            },
            report_);
        project = co_await opening;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what()) == QLatin1String("project_download_cancelled") ? QStringLiteral("Cancelled.")
                                                                                          : NetworkErrorHandler::friendly(e);
    }
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return;
    if (error) {
        notice(*error, *error != QLatin1String("Cancelled."));
        co_return;
    }
    auto repairing = ProjectFrameRepairService::repairIfNeeded(this, &*project);
    co_await repairing;
    if (!self)
        co_return;
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this))) {
        auto pushing = nav->pushForResult(new EditorScreen(std::move(*project), false));
        co_await pushing;
    }
}

/*
 * Fetches one export log by its id and shows it as a title, a wrapping band of facts and a
 * read-only text. The constructor builds the whole page and starts load(), which leads to
 * showLog() or showError(). Three stacked views stand for the states: 0 loading, 1 error, 2
 * record. The index on show is the only record of the state, so loading() and errorText() read it
 * back from there. copy() uses logData_, the text as received, not the text on show.
 */
#include "app/screens/admin_log_detail_screen.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/widgets/navigator.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

namespace {

const char* kPage = "#1E1E1E";
const char* kBand = "#2A2A2A";

// The value's text, or nothing when missing or null.
std::optional<QString> textOf(const nlohmann::ordered_json& log, const char* key)
{
    // find() on a JSON value that is not an object gives end(), so such a value reads as a missing
    // key instead of throwing.
    auto it = log.find(key);
    if (it == log.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Other types come out as their JSON text, so 42 gives "42" and true gives "true". Strings are
    // taken above, since dump() would put quotes around them.
    return QString::fromStdString(it->dump());
}

// A flow of label/value pairs that wraps to the next line when the row is full.
class FactsBand : public QWidget {
public:
    explicit FactsBand(QWidget* parent) : QWidget(parent) {}
    void setFacts(const std::vector<std::pair<QString, QString>>& facts)
    {
        // The old labels are deleted at once, so labels_ must be emptied before relayout() runs,
        // or it would use dangling pointers.
        qDeleteAll(findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
        labels_.clear();
        for (const auto& [label, value] : facts) {
            auto* l = new QLabel(QStringLiteral("<span style='color:#B0B0B0'>%1: </span><b style='color:#EEEEEE'>%2</b>")
                                     .arg(label.toHtmlEscaped(), value.toHtmlEscaped()),
                                 this);
            QFont f = l->font();
            f.setPixelSize(11);
            l->setFont(f);
            l->setObjectName(QStringLiteral("fact_") + label);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            l->show();
            labels_.push_back(l);
        }
        relayout(width());
    }
    bool hasHeightForWidth() const override { return true; }
    // Measuring is the same pass that places the labels, hence the const_cast. resizeEvent()
    // places them again for the width the band really gets.
    int heightForWidth(int w) const override { return const_cast<FactsBand*>(this)->relayout(w); }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(width()); }

private:
    // Places the labels from left to right and returns the height used. At width 300 with three
    // labels of 120 by 14, the first two sit at x 12 and 152; the third would end at 412, beyond
    // 288, so it wraps to y 30 and the height is 54. Without labels it is 20.
    int relayout(int width)
    {
        int x = 12, y = 10, rowH = 0;
        for (QLabel* l : labels_) {
            const QSize s = l->sizeHint();
            // The test for x above 12 keeps a label wider than the band on the row it starts,
            // instead of leaving an empty row before it.
            if (x > 12 && x + s.width() > width - 12) {
                x = 12;
                y += rowH + 6;
                rowH = 0;
            }
            l->setGeometry(x, y, s.width(), s.height());
            x += s.width() + 20;
            rowH = std::max(rowH, s.height());
        }
        return y + rowH + 10;
    }
    std::vector<QLabel*> labels_;
};

} // namespace

AdminLogDetailScreen::AdminLogDetailScreen(int logId, QWidget* parent)
    : QWidget(parent)
    , id_(logId)
{
    setObjectName(QStringLiteral("adminLogDetailScreen"));
    // A plain QWidget subclass paints no style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    // The page's dark look is its own, in either appearance: its colours are set as they
    // are, not as light-theme colours that the theme maps (a light grey then came out
    // dark on this page in the light theme, and the dark band light in the dark one).
    setProperty(ThemedStyle::kOwnLook, true);
    setStyleSheet(QStringLiteral("#adminLogDetailScreen, #adminLogDetailScreen QWidget { background: %1; color: #DDDDDD; }"
                                 " QToolButton { border: none; }")
                      .arg(QLatin1String(kPage)));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton;
    back->setText(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QToolButton::clicked, this, [this] {
        // Outside a Navigator the click does nothing.
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->remove(this);
    });
    title_ = new QLabel(QStringLiteral("Export Log"));
    title_->setObjectName(QStringLiteral("logTitle"));
    QFont tf = title_->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    title_->setFont(tf);
    copy_ = new QToolButton;
    copy_->setObjectName(QStringLiteral("copyAll"));
    copy_->setText(QStringLiteral("⧉"));
    copy_->setToolTip(QStringLiteral("Copy All"));
    // Stays hidden until showLog() has a log to copy, so it is absent while loading and after an
    // error.
    copy_->hide();
    connect(copy_, &QToolButton::clicked, this, &AdminLogDetailScreen::copy);
    bar->addWidget(back);
    bar->addWidget(title_, 1);
    bar->addWidget(copy_);
    v->addLayout(bar);

    auto* body = new QWidget;
    // The order in which the three views are added below gives the indexes that showLog(),
    // showError(), loading() and errorText() rely on; a view put in between would shift them.
    states_ = new QStackedLayout(body);
    v->addWidget(body, 1);
    auto* loading = new QWidget;
    auto* lv = new QVBoxLayout(loading);
    auto* spinner = new Spinner(36, 3, loading);
    spinner->setColour(QColor(0x90, 0xCA, 0xF9));
    lv->addWidget(spinner, 0, Qt::AlignCenter);
    states_->addWidget(loading);

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("logError"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #EF5350;"));
    states_->addWidget(error_);

    auto* record = new QWidget;
    auto* rv = new QVBoxLayout(record);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    factsBand_ = new FactsBand(record);
    factsBand_->setObjectName(QStringLiteral("factsBand"));
    // A sheet without a selector also applies to the labels inside, and a widget's own sheet wins
    // over the page's, so the facts get the band's colour rather than the page's.
    factsBand_->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(kBand)));
    factsBand_->setAttribute(Qt::WA_StyledBackground);
    rv->addWidget(factsBand_);
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("logText"));
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    text_->setFont(mono);
    text_->setStyleSheet(QStringLiteral("color: #CCCCCC; padding: 8px;"));
    rv->addWidget(text_, 1);
    states_->addWidget(record);
    states_->setCurrentIndex(0);

    // Started last, because load() ends by writing to the widgets made above.
    AppErrorHooks::runGuarded(load());
}

std::vector<std::pair<QString, QString>> AdminLogDetailScreen::facts(const nlohmann::ordered_json& log)
{
    // User, Result and Date keep their place with a dash when missing, while Phone, Method and
    // Time are left out.
    std::vector<std::pair<QString, QString>> out;
    out.emplace_back(QStringLiteral("User"), textOf(log, "user_name").value_or(QStringLiteral("-")));
    if (auto phone = textOf(log, "user_phone"))
        out.emplace_back(QStringLiteral("Phone"), *phone);
    out.emplace_back(QStringLiteral("Result"), textOf(log, "result").value_or(QStringLiteral("-")));
    if (auto method = textOf(log, "export_method"))
        out.emplace_back(QStringLiteral("Method"), *method);
    auto duration = log.find("duration_sec");
    if (duration != log.end() && !duration->is_null()) {
        // The duration may come as a number or as text: 12.34 gives "12.3s" and "7" gives "7.0s".
        // Text that is no number, or a value of another type, gives "0.0s".
        double seconds = 0;
        if (duration->is_number())
            seconds = duration->get<double>();
        else if (duration->is_string())
            seconds = QString::fromStdString(duration->get<std::string>()).toDouble();
        out.emplace_back(QStringLiteral("Time"), QString::number(seconds, 'f', 1) + QLatin1Char('s'));
    }
    out.emplace_back(QStringLiteral("Date"), textOf(log, "created_at").value_or(QStringLiteral("-")));
    return out;
}

QString AdminLogDetailScreen::titleFor(const nlohmann::ordered_json& log)
{
    // A log sent without a project (a debug report, say) may carry an empty name: the
    // title then reads as for a missing one rather than ending on the dash.
    std::optional<QString> project = textOf(log, "project_name");
    if (project && project->trimmed().isEmpty())
        project.reset();
    // User "u1" with project "Intro" gives "u1 - Intro"; with a blank project it gives "u1 -
    // Export Log".
    return textOf(log, "user_name").value_or(QStringLiteral("-")) + QStringLiteral(" - ")
        + project.value_or(QStringLiteral("Export Log"));
}

QCoro::Task<void> AdminLogDetailScreen::load()
{
    QPointer<AdminLogDetailScreen> self(this);
    try {
        auto get = ApiService::instance().get(QStringLiteral("diagnostic/export_log_view/") + QString::number(id_));
        const nlohmann::ordered_json reply = co_await get;
        // The page may have been closed during the wait, so no member may be touched before this
        // test.
        if (!self)
            co_return;
        auto status = reply.find("status");
        // Only a real boolean true counts as success; 1 or "true" is treated as a refusal.
        const bool ok = status != reply.end() && status->is_boolean() && status->get<bool>();
        if (!ok) {
            auto message = textOf(reply, "message");
            showError(message && !message->isEmpty() ? *message : QStringLiteral("Could not load this log."));
            co_return;
        }
        auto log = reply.find("log");
        // Thrown to reach the catch below, so a good status without a log object ends in the error
        // view too.
        if (log == reply.end() || !log->is_object())
            throw std::runtime_error("the reply holds no log");
        showLog(*log);
    } catch (const std::exception& e) {
        // A failed request lands here straight from the wait, past the test above, so the page has
        // to be tested again.
        if (self)
            showError(NetworkErrorHandler::friendly(e));
    }
}

void AdminLogDetailScreen::showLog(const nlohmann::ordered_json& log)
{
    title_->setText(titleFor(log));
    // The member has a more general type because FactsBand is known only in this file; the cast
    // holds as the constructor puts nothing else there.
    static_cast<FactsBand*>(factsBand_)->setFacts(facts(log));
    // Kept apart from the text on show, so that copying an empty log gives an empty text and not
    // the words "Empty log".
    logData_ = textOf(log, "log_data").value_or(QString());
    text_->setPlainText(logData_.isEmpty() ? QStringLiteral("Empty log") : logData_);
    QTextBlockFormat fmt;
    fmt.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    // The format goes onto the blocks setPlainText() has just made, so it must come after that
    // call. Merging changes the line height alone.
    QTextCursor cursor(text_->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(fmt);
    copy_->show();
    states_->setCurrentIndex(2);
}

void AdminLogDetailScreen::showError(const QString& text)
{
    error_->setText(QStringLiteral("Error: ") + text);
    states_->setCurrentIndex(1);
}

void AdminLogDetailScreen::copy()
{
    QGuiApplication::clipboard()->setText(logData_);
    Notice::show(this, QStringLiteral("Copied to clipboard"), 1000);
}

QString AdminLogDetailScreen::title() const { return title_->text(); }
// Empty outside the error state, even though the label may hold text.
QString AdminLogDetailScreen::errorText() const { return states_->currentIndex() == 1 ? error_->text() : QString(); }
bool AdminLogDetailScreen::loading() const { return states_->currentIndex() == 0; }
// Returns what is on show, which for an empty log is the placeholder.
QString AdminLogDetailScreen::logText() const { return text_->toPlainText(); }

/*
 * Builds a modal dialog around one crash or debug report held as JSON. The constructor lays out
 * everything once: the tinted header from buildHeader(), the error band for a crash that has a
 * message, and the text panel. kind_ decides which fields are read and how they are worded, and
 * report_ is the dialog's own value that the header, shownText() and copyText() read. After that
 * only the header buttons act: download, copy and close.
 */
#include "app/screens/crash_debug/report_detail_dialog.h"

#include "app/services/admin_reply.h"
#include "app/widgets/notice.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// The format is set to plain before the text goes in, so markup inside a report's fields is shown
// literally and not rendered.
QLabel* detailLine(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    ThemedStyle::set(label, style);
    label->setWordWrap(true);
    return label;
}

QToolButton* detailButton(const QString& glyph, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    ThemedStyle::set(button, QStringLiteral("font-size:16px;"));
    return button;
}

// 150 % line height over the whole text.
void spaceLines(QPlainTextEdit* view)
{
    // Works on the blocks that exist at the time of the call, so it has to follow setPlainText().
    // Merging changes the line height and leaves the other block settings as they are.
    QTextCursor cursor(view->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
}

} // namespace

// kind is kept by reference and must outlive the dialog; the objects from
// ReportKind::crashReports() and debugReports() do, as they are static. report is moved from, so
// the body has to read report_ instead.
ReportDetailDialog::ReportDetailDialog(const ReportKind& kind, Json report, Download download, QWidget* parent)
    : QDialog(parent)
    , kind_(kind)
    , report_(std::move(report))
{
    setObjectName(QStringLiteral("reportDetailDialog"));
    setWindowTitle(kind.crash ? QStringLiteral("Crash report") : QStringLiteral("Debug report"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->addWidget(buildHeader(download));

    const QString error = AdminReply::text(report_, "error_msg");
    // Debug reports get no band, even if the field is filled.
    if (kind.crash && !error.isEmpty()) {
        QLabel* band = detailLine(error, QStringLiteral("font-weight:700;color:#c62828;background:#fdecea;padding:8px 14px;"), this);
        band->setObjectName(QStringLiteral("errorBand"));
        column->addWidget(band);
    }

    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    // Must come after setReadOnly(), which sets these flags itself; this adds selection by
    // keyboard to selection by mouse.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(11);
    text_->setFont(mono);
    // A terminal's look in both appearances: the themed style would turn the near-black
    // panel light in the dark theme and the light grey text dark with it.
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:#1b1b1f;color:#d8d8d8;border-radius:8px;padding:8px;}"));
    text_->setPlainText(shownText());
    spaceLines(text_);
    auto* textRow = new QHBoxLayout();
    textRow->setContentsMargins(12, 8, 12, 0);
    textRow->addWidget(text_);
    column->addLayout(textRow, 1);

    // Leaves 40 pixels of the parent's window free, within 320 to 700 wide and 260 to 600 high. A
    // 600x500 window gives 560x460; a 300x200 one gives 320x260, larger than the window, because
    // the minimum wins. Without a parent the size is 700x600.
    const QSize room = parent && parent->window() ? parent->window()->size() - QSize(40, 40) : QSize(700, 600);
    resize(std::min(700, std::max(320, room.width())), std::min(600, std::max(260, room.height())));
}

// Reads kind_ and report_, so both must be set before the call. Sets download_ and copy_ on the
// way.
QWidget* ReportDetailDialog::buildHeader(const Download& download)
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("detailHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The colour is built from a plain RGB number, and name() turns it back into the "#fdecea"
    // form the style text needs.
    const QColor tint = kind_.crash ? QColor(0xfdecea) : QColor(0xe3f2fd);
    ThemedStyle::set(header, QStringLiteral("#detailHeader{background:%1;}").arg(tint.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 8, 10);
    row->addWidget(detailLine(kind_.cardIcon, QStringLiteral("font-size:22px;"), header), 0, Qt::AlignTop);

    const auto field = [this](const char* key) { return AdminReply::text(report_, key); };
    const QString name = field("user_name").isEmpty() ? QStringLiteral("Unknown") : field("user_name");
    auto* lines = new QVBoxLayout();
    if (kind_.crash) {
        lines->addWidget(detailLine(name + QStringLiteral(" (") + field("user_email") + QStringLiteral(")"),
                                    QStringLiteral("font-weight:700;"), header));
        lines->addWidget(detailLine(field("platform") + QStringLiteral(" v") + field("app_version") + QStringLiteral(" — ")
                                        + field("created_at"),
                                    QStringLiteral("font-size:12px;color:#666;"), header));
        const QString kindLine = ReportRules::kindLine(field("kind"), field("filename"));
        // With neither a kind nor a file name the line is left out, so no blank row appears.
        if (!kindLine.isEmpty()) {
            QLabel* line = detailLine(kindLine, QStringLiteral("font-size:11px;color:#666;"), header);
            line->setObjectName(QStringLiteral("kindLine"));
            lines->addWidget(line);
        }
    } else {
        const QString dot = QStringLiteral("  ·  ");
        lines->addWidget(detailLine(name, QStringLiteral("font-weight:700;"), header));
        lines->addWidget(detailLine(field("user_phone") + dot + field("export_method") + dot + field("created_at"),
                                    QStringLiteral("font-size:12px;color:#666;"), header));
    }
    row->addLayout(lines, 1);

    // In every other case download_ stays null, so callers of downloadButton() must test it.
    if (kind_.crash && !field("attachment_path").isEmpty()) {
        download_ = detailButton(QStringLiteral("⬇"), QStringLiteral("Download attachment"), header);
        const qint64 id = kind_.idOf(report_);
        const QString filename = field("filename").isEmpty() ? QStringLiteral("attachment") : field("filename");
        // The handler keeps its own copies, because download refers to a constructor parameter
        // that is gone by the time of a click.
        connect(download_, &QToolButton::clicked, this, [download, id, filename] { download(id, filename); });
        row->addWidget(download_, 0, Qt::AlignTop);
    }
    copy_ = detailButton(QStringLiteral("⧉"), QStringLiteral("Copy"), header);
    connect(copy_, &QToolButton::clicked, this, [this] {
        // The text is fetched through copyText() at the click, so the clipboard gets the report
        // itself and not the panel's placeholder.
        QGuiApplication::clipboard()->setText(copyText());
        Notice::show(this, QStringLiteral("Copied"), 1000);
    });
    row->addWidget(copy_, 0, Qt::AlignTop);
    QToolButton* close = detailButton(QStringLiteral("✕"), QStringLiteral("Close"), header);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

// Puts a placeholder in the panel when the report has no text. The field is "report" for a crash
// and "log_data" for a debug report, and copyText() must read the same one.
QString ReportDetailDialog::shownText() const
{
    const QString text = AdminReply::text(report_, kind_.crash ? "report" : "log_data");
    if (!text.isEmpty())
        return text;
    return kind_.crash ? QStringLiteral("(no report)") : QStringLiteral("(empty log)");
}

// Returns the bare field, empty if there is no text, so that "(no report)" is not copied as if it
// were content.
QString ReportDetailDialog::copyText() const
{
    return AdminReply::text(report_, kind_.crash ? "report" : "log_data");
}

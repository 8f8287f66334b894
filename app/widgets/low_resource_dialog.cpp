/*
 * Shows which resources are tight before an export and returns the user's choice. The constructor
 * lays out a title, a scrolling body with one line per verdict row, and three buttons that all end
 * in choose. ask opens the dialog without blocking, waits for it to finish and reads the stored
 * answer.
 */
#include "app/widgets/low_resource_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

LowResourceDialog::LowResourceDialog(const ExportResourceGuard::Verdict& verdict, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("lowResourceDialog"));
    setWindowTitle(QStringLiteral("Device resources low"));
    setMinimumWidth(460);
    // The button rules select by object name, so the names set further down must stay the same as
    // these.
    setStyleSheet(QStringLiteral("QDialog{background:#1f2230;color:#eceef5;} QLabel{color:#eceef5;}"
                                 "QPushButton{padding:8px 14px;border-radius:8px;border:1px solid #4a4f66;color:#eceef5;background:transparent;}"
                                 "QPushButton#lowResourceSafe{background:#5b6cff;border:none;color:white;font-weight:bold;}"
                                 "QPushButton#lowResourceAnyway{color:#ff6b6b;border-color:#ff6b6b;}"));
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("⚠  <b>Device resources low</b>"), this);
    QFont tf = title->font();
    tf.setPixelSize(18);
    title->setFont(tf);
    root->addWidget(title);

    // Only the body scrolls, so the title and the buttons stay in view when the rows need more
    // height.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Clears the viewport and the content widget, so the dialog's dark background shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
    auto* content = new QWidget(scroll);
    auto* col = new QVBoxLayout(content);
    auto* intro = new QLabel(QStringLiteral("Your device may run low during export, which can make it fail or close the app. "
                                            "Here's what's tight:"),
                             content);
    intro->setWordWrap(true);
    col->addWidget(intro);
    for (const ExportResourceGuard::Row& row : verdict.rows) {
        // The icon depends on the exact title "Storage"; a row with another title gets the second
        // icon.
        const QString icon = row.title == QLatin1String("Storage") ? QStringLiteral("💾") : QStringLiteral("🧠");
        // The label renders HTML, so title and value are escaped. One arg call with all the texts
        // fills the places in a single pass, so a "%1" inside a value is left alone.
        auto* line = new QLabel(QStringLiteral("%1  <b>%2: </b><span style='color:%3'>%4</span>")
                                    .arg(icon, row.title.toHtmlEscaped(), row.color.name(), row.value.toHtmlEscaped()),
                                content);
        line->setObjectName(QStringLiteral("lowResourceRow"));
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        col->addWidget(line);
    }
    // Rich text folds a run of blanks into one: the first blank after each bullet is
    // non-breaking, so the two blanks show.
    auto* tips = new QLabel(QStringLiteral("<b>To export safely:</b><br>•&nbsp; Close all other running apps<br>"
                                           "•&nbsp; Free up some storage, then tap Re-check<br>"
                                           "•&nbsp; Or use Safe Mode — uses much less memory"),
                            content);
    tips->setObjectName(QStringLiteral("lowResourceTips"));
    tips->setStyleSheet(QStringLiteral("background:#2a2e40;border-radius:8px;padding:10px;"));
    col->addWidget(tips);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    // In a button text "&&" shows one "&"; a single one would mark a shortcut key.
    auto* recheck = new QPushButton(QStringLiteral("Close apps && Re-check"), this);
    recheck->setObjectName(QStringLiteral("lowResourceRecheck"));
    auto* anyway = new QPushButton(QStringLiteral("Export anyway"), this);
    anyway->setObjectName(QStringLiteral("lowResourceAnyway"));
    auto* safe = new QPushButton(QStringLiteral("Use Safe Mode"), this);
    safe->setObjectName(QStringLiteral("lowResourceSafe"));
    // Pressing Enter picks Safe Mode unless another button has the focus.
    safe->setDefault(true);
    buttons->addWidget(recheck);
    buttons->addWidget(anyway);
    buttons->addStretch(1);
    buttons->addWidget(safe);
    root->addLayout(buttons);
    connect(recheck, &QPushButton::clicked, this, [this] { choose(Answer::recheck); });
    connect(anyway, &QPushButton::clicked, this, [this] { choose(Answer::anyway); });
    connect(safe, &QPushButton::clicked, this, [this] { choose(Answer::safe); });
}

void LowResourceDialog::choose(Answer answer)
{
    // Stored before accept, because accept emits finished, and that resumes ask, which reads the
    // answer.
    answer_ = answer;
    accept();
}

// The verdict is taken by value, so the coroutine has its own copy and does not depend on the
// caller's.
QCoro::Task<std::optional<LowResourceDialog::Answer>> LowResourceDialog::ask(QWidget* parent,
                                                                            ExportResourceGuard::Verdict verdict)
{
    // Its own window, deleted only after its end was awaited.
    auto dialog = std::make_unique<LowResourceDialog>(verdict);
    if (parent)
        dialog->setWindowModality(Qt::ApplicationModal);
    // Returns at once; the result arrives later through finished.
    dialog->open();
    if (onShownForTesting)
        onShownForTesting(*dialog);
    // The hook may have answered already. finished has then been emitted, and waiting for it now
    // would never end.
    if (dialog->isVisible())
        co_await qCoro(dialog.get(), &QDialog::finished);
    // Escape or the window's close button leaves the answer empty, which callers can tell apart
    // from the three choices.
    co_return dialog->answer();
}

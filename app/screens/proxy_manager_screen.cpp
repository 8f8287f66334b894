/*
 * Shows the media proxies as rows that can be ticked and deleted. State lives in loading_,
 * entries_, selected_ and total_; code that changes it calls rebuild(), which redraws the bars and
 * rows from those members. The three deletions share one path: question, deletion, reload. Ticks
 * are kept by source rather than by row, so they survive a reload. The work runs in coroutines
 * that may resume after the page is gone, so they hold a QPointer and test it before using members
 * again.
 */
#include "app/screens/proxy_manager_screen.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/widgets/reported_task.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/glyph_icons.h"

namespace {

// One function shared by all instances of the screen; while it is empty, confirm() asks through
// the real dialog.
ProxyManagerScreen::Confirm& proxyConfirmSeam()
{
    static ProxyManagerScreen::Confirm confirm;
    return confirm;
}

constexpr const char* kProxyRed = "#d32f2f";

} // namespace

void ProxyManagerScreen::setConfirmForTesting(Confirm confirm) { proxyConfirmSeam() = std::move(confirm); }

ProxyManagerScreen::ProxyManagerScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("Proxy Videos"), QStringLiteral("proxyVideos"), 760, parent)
{
    // The base page's title bar is reached through its title label. The buttons are created even
    // if its layout is not a QHBoxLayout, because rebuild() uses them without a null check.
    QWidget* barHost = titleLabel()->parentWidget();
    auto* bar = qobject_cast<QHBoxLayout*>(barHost->layout());
    toggle_ = new QToolButton(barHost);
    toggle_->setObjectName(QStringLiteral("proxyToggleAll"));
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setAutoRaise(true);
    connect(toggle_, &QToolButton::clicked, this, &ProxyManagerScreen::toggleAll);
    deleteAll_ = new QToolButton(barHost);
    deleteAll_->setObjectName(QStringLiteral("proxyDeleteAll"));
    deleteAll_->setIcon(GlyphIcons::icon(GlyphIcons::Cross, QColor(kProxyRed)));
    deleteAll_->setToolTip(QStringLiteral("Delete all"));
    deleteAll_->setAutoRaise(true);
    connect(deleteAll_, &QToolButton::clicked, this, [this] { runReported(deleteEverything(), this, "[proxy]"); });
    if (bar) {
        bar->addWidget(toggle_);
        bar->addWidget(deleteAll_);
    }

    bottomBar_ = new QWidget(this);
    bottomBar_->setObjectName(QStringLiteral("proxyBottomBar"));
    auto* bottom = new QHBoxLayout(bottomBar_);
    bottom->setContentsMargins(16, 8, 16, 12);
    deleteSelected_ = new QPushButton(bottomBar_);
    deleteSelected_->setObjectName(QStringLiteral("proxyDeleteSelected"));
    deleteSelected_->setMinimumHeight(40);
    deleteSelected_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:10px;"
                                                  "font-weight:600;padding:8px 16px;}")
                                       .arg(QLatin1String(kProxyRed)));
    connect(deleteSelected_, &QPushButton::clicked, this, [this] { runReported(deleteSelected(), this, "[proxy]"); });
    bottom->addWidget(deleteSelected_);
    if (auto* v = qobject_cast<QVBoxLayout*>(layout()))
        v->addWidget(bottomBar_);
    // Has to come after all bar widgets exist. loading_ starts true, so this first draw shows the
    // loading state.
    rebuild();
    runReported(reload(), this, "[proxy]");
}

// Collects the listing and the total in locals and stores them together once both have arrived, so
// the rows and the sum in the header change in one step.
QCoro::Task<void> ProxyManagerScreen::reload()
{
    QPointer<ProxyManagerScreen> self(this);
    loading_ = true;
    rebuild();
    auto listing = ProxyService::instance().list();
    std::vector<ProxyEntry> entries = co_await listing;
    auto measuring = ProxyService::instance().totalBytes();
    const qint64 total = co_await measuring;
    if (!self)
        co_return;
    entries_ = std::move(entries);
    total_ = total;
    // Drops ticks whose source is no longer listed: with a and b ticked and b and c listed, only b
    // stays. Without this the size comparisons in toggleAll() and rebuild() could take a stale
    // tick for a listed one.
    QSet<QString> listed;
    for (const ProxyEntry& e : entries_)
        listed.insert(e.src);
    selected_.intersect(listed);
    loading_ = false;
    rebuild();
}

void ProxyManagerScreen::toggleAll()
{
    // Comparing sizes is enough as long as the ticks are a subset of the listed sources and no
    // source is listed twice. With 3 of 3 ticked this clears; with 2 of 3 it ticks all.
    const bool all = !entries_.empty() && selected_.size() == qsizetype(entries_.size());
    selected_.clear();
    if (!all)
        for (const ProxyEntry& e : entries_)
            selected_.insert(e.src);
    rebuild();
}

void ProxyManagerScreen::setSelected(const QString& src, bool selected)
{
    if (selected)
        selected_.insert(src);
    else
        selected_.remove(src);
    // The count on the delete button, the bottom bar and the All/None text all follow from the
    // selection, so they are redrawn with it.
    rebuild();
}

// Takes the question by value, because the coroutine may still be suspended when the caller's
// string is gone.
QCoro::Task<bool> ProxyManagerScreen::confirm(QString question)
{
    if (proxyConfirmSeam())
        co_return proxyConfirmSeam()(question);
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Confirm"), question, QStringLiteral("Cancel"),
                                     QStringLiteral("Delete"), true);
    co_return co_await asking;
}

// The deletion comes as a function and not as a task: a QCoro task starts running when it is
// created, which must not happen before the user has agreed.
QCoro::Task<void> ProxyManagerScreen::confirmThenDelete(QString question, std::function<QCoro::Task<void>()> deletion,
                                                        bool clearSelection)
{
    QPointer<ProxyManagerScreen> self(this);
    auto asking = confirm(question);
    // The answer is awaited first and self tested second, so the test tells whether the page
    // outlived the question.
    if (!co_await asking || !self)
        co_return;
    auto deleting = deletion();
    co_await deleting;
    if (!self)
        co_return;
    // deleteOne() passes false to keep the other ticks; the tick of the deleted row goes when
    // reload() intersects the selection with the new listing.
    if (clearSelection)
        selected_.clear();
    auto reloading = reload();
    co_await reloading;
}

QCoro::Task<void> ProxyManagerScreen::deleteOne(QString src)
{
    auto deleting = confirmThenDelete(QStringLiteral("Delete this proxy?"),
                                      [src] { return ProxyService::instance().deleteBySrc({src}); }, false);
    co_await deleting;
}

QCoro::Task<void> ProxyManagerScreen::deleteSelected()
{
    if (selected_.isEmpty())
        co_return;
    // Copied before the question, so the deletion covers exactly the sources counted in its text,
    // even if ticks change meanwhile.
    const QStringList sources(selected_.begin(), selected_.end());
    auto deleting = confirmThenDelete(QStringLiteral("Delete %1 proxy file(s)?").arg(sources.size()),
                                      [sources] { return ProxyService::instance().deleteBySrc(sources); }, true);
    co_await deleting;
}

QCoro::Task<void> ProxyManagerScreen::deleteEverything()
{
    // Nothing is asked when no entry is listed. Ticks play no part in what is deleted here, and
    // are cleared afterwards.
    if (entries_.empty())
        co_return;
    auto deleting = confirmThenDelete(QStringLiteral("Delete ALL %1 proxy files?").arg(entries_.size()),
                                      [] { return ProxyService::instance().deleteAll(); }, true);
    co_await deleting;
}

QWidget* ProxyManagerScreen::row(const ProxyEntry& e)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("proxyRow"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(4, 6, 4, 6);
    auto* tick = new QCheckBox(line);
    tick->setObjectName(QStringLiteral("proxyTick"));
    // Set before the signal is connected: otherwise restoring a tick would call setSelected() and
    // so start another rebuild() from inside this one.
    tick->setChecked(selected_.contains(e.src));
    // The source is captured by value, since reload() replaces entries_ and a reference into it
    // would dangle.
    connect(tick, &QCheckBox::toggled, this, [this, src = e.src](bool on) { setSelected(src, on); });
    h->addWidget(tick);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(line);
    // Plain text keeps a file name with markup characters from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setText(fontMetrics().elidedText(e.displayName(), Qt::ElideRight, 520));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(title);
    const QFileInfo proxy(e.proxy);
    // The size is read from disk at each redraw; a proxy file that is missing shows as zero bytes.
    const qint64 size = proxy.isFile() ? proxy.size() : 0;
    texts->addWidget(smallText(QStringLiteral("%1×%2 · %3").arg(e.w).arg(e.h).arg(ProxyService::formatSize(size)), line));
    h->addLayout(texts, 1);
    auto* remove = new QToolButton(line);
    remove->setObjectName(QStringLiteral("proxyRowDelete"));
    remove->setIcon(GlyphIcons::icon(GlyphIcons::Cross, palette().color(QPalette::WindowText)));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, src = e.src] { runReported(deleteOne(src), this, "[proxy]"); });
    h->addWidget(remove);
    return line;
}

void ProxyManagerScreen::rebuild()
{
    setLoading(loading_);
    // While loading this is false even if entries of the last load remain, so both top buttons
    // hide. The bottom bar depends on the selection alone.
    const bool any = !loading_ && !entries_.empty();
    const bool all = any && selected_.size() == qsizetype(entries_.size());
    toggle_->setVisible(any);
    deleteAll_->setVisible(any);
    toggle_->setText(all ? QStringLiteral("None") : QStringLiteral("All"));
    toggle_->setIcon(GlyphIcons::icon(all ? GlyphIcons::Close : GlyphIcons::Check, palette().color(QPalette::WindowText)));
    bottomBar_->setVisible(!selected_.isEmpty());
    deleteSelected_->setText(QStringLiteral("Delete selected (%1)").arg(selected_.size()));
    // Clearing comes before the early returns, so the loading and empty views do not keep old
    // rows.
    clearColumn();
    if (loading_)
        return;
    if (entries_.empty()) {
        QWidget* empty = emptyState(GlyphIcons::pixmap(GlyphIcons::Film, 64, palette().color(QPalette::Mid)),
                                    QStringLiteral("No proxy videos yet"), {}, QStringLiteral("proxyEmpty"));
        column()->addWidget(empty);
        return;
    }
    // The sum comes from the service and is not added up from the sizes shown in the rows.
    auto* header = new QLabel(QStringLiteral("%1 proxies · %2 used").arg(entries_.size()).arg(ProxyService::formatSize(total_)));
    header->setObjectName(QStringLiteral("proxyHeader"));
    header->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column()->addWidget(header);
    auto* list = new QWidget;
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Dividers stand only between rows: three rows get two.
        if (i > 0) {
            auto* divider = new QFrame(list);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: rgba(127,127,127,0.25);"));
            v->addWidget(divider);
        }
        v->addWidget(row(entries_[i]));
    }
    column()->addWidget(list);
    // The stretch takes the spare height, so a short list stays at the top.
    column()->addStretch();
}

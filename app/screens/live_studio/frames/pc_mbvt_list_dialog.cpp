#include "app/screens/live_studio/frames/pc_mbvt_list_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <exception>

#include "app/config/zq_colors.h"
#include "app/services/live/mbvt_store.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/spinner.h"

namespace {

PcMbvtListDialog::Loader& mbvtListLoaderOverride()
{
    static PcMbvtListDialog::Loader loader;
    return loader;
}

QLabel* mbvtListNote(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(text);
    ZqText::body(ZqColors::of(parent)).applyTo(label);
    return label;
}

} // namespace

void PcMbvtListDialog::setLoaderForTesting(Loader loader) { mbvtListLoaderOverride() = std::move(loader); }

PcMbvtListDialog::PcMbvtListDialog(int canvasW, int canvasH, QWidget* parent)
    : QWidget(parent), canvasW_(canvasW), canvasH_(canvasH)
{
    setObjectName(QStringLiteral("pcMbvtList"));
    states_ = new QStackedLayout(this);
    spinnerPage_ = Spinner::centredPage(this);
    spinnerPage_->setObjectName(QStringLiteral("mbvtLoading"));
    states_->addWidget(spinnerPage_);
    emptyPage_ = mbvtListNote(QStringLiteral("No saved templates yet."), "mbvtEmpty", this);
    states_->addWidget(emptyPage_);
    errorPage_ = mbvtListNote(QStringLiteral("The saved templates could not be read."), "mbvtError", this);
    states_->addWidget(errorPage_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    listPage_ = new QWidget(scroll);
    listColumn_ = new QVBoxLayout(listPage_);
    scroll->setWidget(listPage_);
    states_->addWidget(scroll);
    states_->setCurrentWidget(spinnerPage_);
}

QString PcMbvtListDialog::shownState() const
{
    QWidget* shown = states_->currentWidget();
    if (shown == spinnerPage_)
        return QStringLiteral("loading");
    if (shown == emptyPage_)
        return QStringLiteral("empty");
    if (shown == errorPage_)
        return QStringLiteral("error");
    return QStringLiteral("list");
}

void PcMbvtListDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started_)
        return;
    started_ = true;
    // Not awaited: the spinner turns meanwhile.
    _load();
}

QCoro::Task<void> PcMbvtListDialog::_load()
{
    QPointer<PcMbvtListDialog> self(this);
    const Loader& loader = mbvtListLoaderOverride();
    std::optional<QList<MbvtItem>> read;
    try {
        if (loader) {
            auto reading = loader();
            read = co_await std::move(reading);
        } else {
            auto reading = MbvtStore::list();
            read = co_await std::move(reading);
        }
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The saved templates could not be listed: %1")
                                                    .arg(QString::fromUtf8(e.what())));
    } catch (...) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The saved templates could not be listed."));
    }
    if (!self)
        co_return;
    loadFailed_ = !read;
    items_ = read.value_or(QList<MbvtItem>());
    showItems();
}

void PcMbvtListDialog::showItems()
{
    if (loadFailed_) {
        states_->setCurrentWidget(errorPage_);
        return;
    }
    if (!items_ || items_->isEmpty()) {
        states_->setCurrentWidget(emptyPage_);
        return;
    }
    while (QLayoutItem* item = listColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MbvtItem& item : *items_) {
        auto* label = new QLabel(listPage_);
        label->setText(item.name);
        ZqText::label(ZqColors::of(this)).applyTo(label);
        listColumn_->addWidget(label);
    }
    listColumn_->addStretch(1);
    states_->setCurrentIndex(states_->count() - 1);
}

#include "app/screens/live_studio/frames/pc_mbvt_list_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <exception>

#include "app/config/zq_colors.h"
#include "app/services/live/mbvt_store.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/load_states.h"

namespace {

PcMbvtListDialog::Loader& mbvtListLoaderOverride()
{
    static PcMbvtListDialog::Loader loader;
    return loader;
}

} // namespace

void PcMbvtListDialog::setLoaderForTesting(Loader loader) { mbvtListLoaderOverride() = std::move(loader); }

PcMbvtListDialog::PcMbvtListDialog(int canvasW, int canvasH, QWidget* parent)
    : QWidget(parent), canvasW_(canvasW), canvasH_(canvasH)
{
    setObjectName(QStringLiteral("pcMbvtList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* empty = new QLabel;
    empty->setObjectName(QStringLiteral("mbvtEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setText(QStringLiteral("No saved templates yet."));
    ZqText::body(ZqColors::of(this)).applyTo(empty);
    faces_ = new LoadStates(empty, QStringLiteral("The saved templates could not be read."), this);
    column->addWidget(faces_);
}

QString PcMbvtListDialog::shownState() const { return faces_->shown(); }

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
        faces_->showError();
        return;
    }
    if (!items_ || items_->isEmpty()) {
        faces_->showEmpty();
        return;
    }
    QVBoxLayout* rows = faces_->showList();
    for (const MbvtItem& item : *items_) {
        auto* label = new QLabel;
        label->setText(item.name);
        ZqText::label(ZqColors::of(this)).applyTo(label);
        rows->addWidget(label);
    }
    rows->addStretch(1);
}

#include "app/widgets/saved_parts_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/models/project_model.h"
#include "app/models/saved_video_part.h"
#include "app/services/saved_parts_store.h"

namespace {

SavedPartsSheet::Picker& installedPartsPicker()
{
    static SavedPartsSheet::Picker picker;
    return picker;
}

QString savedPartClock(double sec)
{
    const long whole = std::lround(std::max(sec, 0.0));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QLabel* savedPartThumb(const SavedVideoPart& part, QWidget* parent)
{
    auto* thumb = new QLabel(parent);
    thumb->setFixedSize(54, 54);
    thumb->setAlignment(Qt::AlignCenter);
    thumb->setStyleSheet(QStringLiteral("background:#333;border-radius:8px;color:rgba(255,255,255,0.6);font-size:20px;"));
    QPixmap pix;
    try {
        if (const auto bytes = part.thumbBytes())
            pix.loadFromData(*bytes);
    } catch (const std::exception&) {
    }
    if (pix.isNull())
        thumb->setText(QStringLiteral("🎞"));
    else
        thumb->setPixmap(pix.scaled(54, 54, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return thumb;
}

} // namespace

void SavedPartsSheet::setPicker(Picker picker)
{
    installedPartsPicker() = std::move(picker);
}

QCoro::Task<std::optional<SavedVideoPart>> SavedPartsSheet::pick(QWidget* context)
{
    if (installedPartsPicker()) {
        auto task = installedPartsPicker()(context);
        co_return co_await task;
    }
    auto* sheet = new SavedPartsSheet(context);
    auto run = BottomSheet::run(sheet);
    const int chosen = co_await run;
    ProjectModel* project = SavedPartsStore::instance().project();
    if (!project || chosen < 0 || chosen >= int(project->savedParts.size()))
        co_return std::nullopt;
    co_return project->savedParts[size_t(chosen)];
}

SavedPartsSheet::SavedPartsSheet(QWidget* context)
    : BottomSheet(context, Heights{0.6, 0.3, 0.95})
{
    setObjectName(QStringLiteral("savedPartsSheet"));
    auto* scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget(scroll);
    scroll->setWidget(list_);
    new QVBoxLayout(list_);
    body()->addWidget(scroll, 1);
    rebuild();
}

QString SavedPartsSheet::subtitleOf(const SavedVideoPart& part)
{
    const auto segs = part.studio.fgSegments;
    const double s = segs.empty() ? 0 : segs.front().s;
    const double e = segs.empty() ? part.studio.fgDurationSec : segs.front().e;
    return savedPartClock(part.studio.keptDurationSec()) + QStringLiteral("  ·  ") + savedPartClock(s)
           + QStringLiteral(" – ") + savedPartClock(e);
}

QString SavedPartsSheet::removeQuestion(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"')
           + QStringLiteral(" will be removed from this project. Steps already using it are not affected.");
}

void SavedPartsSheet::rebuild()
{
    auto* col = static_cast<QVBoxLayout*>(list_->layout());
    while (QLayoutItem* item = col->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    ProjectModel* project = SavedPartsStore::instance().project();
    const int n = project ? int(project->savedParts.size()) : 0;
    auto* header = new QLabel(QStringLiteral("🔖  Saved parts  %1").arg(n), list_);
    header->setObjectName(QStringLiteral("savedPartsHeader"));
    header->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;padding:6px 4px;"));
    col->addWidget(header);
    if (n == 0) {
        auto* empty = new QLabel(QStringLiteral("🔖\nNo saved parts yet.\nSplit a clip in the Studio, select a part and "
                                                "tap the save icon to reuse it later."),
                                 list_);
        empty->setObjectName(QStringLiteral("savedPartsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        col->addWidget(empty, 1);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const SavedVideoPart& part = project->savedParts[size_t(i)];
        auto* row = new QPushButton(list_);
        row->setObjectName(QStringLiteral("savedPart_%1").arg(i));
        row->setFlat(true);
        row->setMinimumHeight(66);
        auto* line = new QHBoxLayout(row);
        line->addWidget(savedPartThumb(part, row));
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(part.name, row);
        name->setStyleSheet(QStringLiteral("font-weight:600;"));
        const bool video = part.studio.trimOnly;
        auto* tag = new QLabel(video ? QStringLiteral("🎞 Video") : QStringLiteral("✨ Studio"), row);
        tag->setStyleSheet(video ? QStringLiteral("color:#64B5F6;font-size:11px;") : QStringLiteral("color:#4DB6AC;font-size:11px;"));
        auto* sub = new QLabel(subtitleOf(part), row);
        sub->setStyleSheet(QStringLiteral("color:#808080;font-size:11px;"));
        texts->addWidget(name);
        texts->addWidget(tag);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("savedPartRemove_%1").arg(i));
        remove->setText(QStringLiteral("🗑"));
        remove->setToolTip(QStringLiteral("Remove"));
        line->addWidget(remove);
        col->addWidget(row);
        connect(row, &QPushButton::clicked, this, [this, i] { finish(i); });
        connect(remove, &QToolButton::clicked, this, [this, id = part.id, n = part.name] {
            auto t = confirmRemove(id, n);
            Q_UNUSED(t);
        });
    }
    col->addStretch(1);
}

QCoro::Task<void> SavedPartsSheet::confirmRemove(QString id, QString name)
{
    QPointer<SavedPartsSheet> self(this);
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Remove saved part?"),
                                                removeQuestion(name), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("removeSavedPartBox"));
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
    if (!self || !box)
        co_return;
    const bool confirmed = box->clickedButton() == remove;
    box->deleteLater();
    if (!confirmed)
        co_return;
    auto removing = SavedPartsStore::instance().remove(id);
    co_await removing;
    if (self)
        self->rebuild();
}

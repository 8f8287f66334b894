/*
 * Shows the bound project's saved parts in a bottom sheet and answers a copy of the one whose row
 * is tapped. A pick runs the sheet until a row finishes it with its index, then looks that index
 * up in the project as the store holds it at that moment. The rows are built from the store in one
 * pass and built again after a removal, so the sheet keeps no list of its own. Removal is a chain
 * of coroutines, question, store, rebuild, and each wait is followed by a check that the sheet
 * still exists. Tests can replace both the whole sheet and the removal question through
 * process-wide functions.
 */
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

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/models/saved_video_part.h"
#include "app/services/saved_parts_store.h"
#include "app/widgets/notice.h"

namespace {

// The secondary text tone of the theme in force: reads at 4.5:1 on the sheet in either
// appearance, where a fixed mid grey did not.
QString savedPartsQuietInk()
{
    // Taken from the theme on each call, so a rebuilt list follows a theme change; name() gives
    // the "#rrggbb" form that the stylesheets insert.
    return AppTheme::current().colors.onSurfaceVariant.name();
}

SavedPartsSheet::Picker& installedPartsPicker()
{
    // Handed out by reference, so what setPicker() stores here is what pick() later finds. It
    // starts empty, which means the real sheet is shown.
    static SavedPartsSheet::Picker picker;
    return picker;
}

SavedPartsSheet::Confirm& installedRemoveConfirm()
{
    static SavedPartsSheet::Confirm confirm;
    return confirm;
}

// A square of 54 pixels with the part's picture, or the film mark when there are no bytes, when
// reading them throws or when they do not decode.
QLabel* savedPartThumb(const SavedVideoPart& part, QWidget* parent)
{
    auto* thumb = new QLabel(parent);
    thumb->setObjectName(QStringLiteral("savedPartThumb"));
    thumb->setFixedSize(54, 54);
    thumb->setAlignment(Qt::AlignCenter);
    // Without a picture: a dark box with a film mark.
    thumb->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.26);border-radius:6px;color:rgba(255,255,255,0.54);"
                                        "font-size:20px;"));
    QPixmap pix;
    try {
        // The three failures all leave the pixmap null, so the one test below serves them all and
        // a bad picture never stops the list from being built.
        if (const auto bytes = part.thumbBytes())
            pix.loadFromData(*bytes);
    } catch (const std::exception&) {
    }
    if (pix.isNull())
        thumb->setText(QStringLiteral("🎞"));
    else
        thumb->setPixmap(pix.scaled(54, 54, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    // A picture of 200 by 100 is scaled to 108 by 54; the label is fixed at 54 and centred, so
    // only the middle of it shows.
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
    // Looked up after the sheet has finished, as parts can be removed while it is open. A negative
    // index, one past the end or a missing project all answer nothing.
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
    // rebuild() casts this layout back to QVBoxLayout and only empties and refills it, so it has
    // to be in place before the first rebuild() below.
    new QVBoxLayout(list_);
    body()->addWidget(scroll, 1);
    rebuild();
}

QString SavedPartsSheet::subtitleOf(const SavedVideoPart& part)
{
    // Only the first kept segment gives the range. Without segments it runs from 0 to the full
    // duration, so a clip of 75 seconds ends in "0:00 – 1:15".
    const auto segs = part.studio.fgSegments;
    const double s = segs.empty() ? 0 : segs.front().s;
    const double e = segs.empty() ? part.studio.fgDurationSec : segs.front().e;
    return part.formattedDuration() + QStringLiteral("  ·  ") + mmss(s) + QStringLiteral(" – ") + mmss(e);
}

QString SavedPartsSheet::mmss(double seconds)
{
    // Rounded before the split into minutes and seconds, so 59.6 becomes 60 and reads "1:00", not
    // "0:60". Negative values count as 0, and 125 gives "2:05".
    const long whole = std::lround(std::max(seconds, 0.0));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QWidget* SavedPartsSheet::kindTag(bool composite, const QString& label, QWidget* parent)
{
    const QColor c = composite ? QColor(0x00, 0x96, 0x88) : QColor(0x21, 0x96, 0xF3);
    // Bare numbers such as "0,150,136" for the teal, so that one value serves both the fill and
    // the border at their different opacities.
    const QString rgb = QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
    // The tag keeps its teal or blue fill and border; its label and icon take a deeper
    // (light) or brighter (dark) shade of the same hue, as the plain hue reads under 4.5:1.
    const QColor ink = AppTheme::current().colors.dark ? c.lighter(150) : c.darker(160);
    auto* tag = new QLabel((composite ? QStringLiteral("✦ ") : QStringLiteral("🎞 ")) + label, parent);
    tag->setObjectName(QStringLiteral("savedPartKind"));
    tag->setStyleSheet(QStringLiteral("QLabel{color:%2;background:rgba(%1,0.16);border:1px solid rgba(%1,0.5);"
                                      "border-radius:6px;font-size:11px;font-weight:600;padding:1px 5px;}")
                           .arg(rgb, ink.name()));
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return tag;
}

void SavedPartsSheet::setConfirmForTesting(Confirm confirm)
{
    installedRemoveConfirm() = std::move(confirm);
}

QString SavedPartsSheet::removeQuestion(const QString& name)
{
    // Joined piece by piece rather than with arg(), so a "%1" inside a part's name stays as typed.
    return QLatin1Char('"') + name + QLatin1Char('"')
           + QStringLiteral(" will be removed from this project. Steps already using it are not affected.");
}

void SavedPartsSheet::rebuild()
{
    auto* col = static_cast<QVBoxLayout*>(list_->layout());
    // Takes items until the layout is empty. The closing stretch is an item without a widget,
    // hence the test, and deleting an item does not delete its widget.
    while (QLayoutItem* item = col->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Out of sight at once; deleted once the click that led here has returned.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    ProjectModel* project = SavedPartsStore::instance().project();
    // No bound project counts as an empty list and gets the same hint.
    const int n = project ? int(project->savedParts.size()) : 0;
    auto* header = new QWidget(list_);
    header->setObjectName(QStringLiteral("savedPartsHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 6, 4, 6);
    auto* mark = new QLabel(QStringLiteral("🔖"), header);
    mark->setStyleSheet(QStringLiteral("color:palette(highlight);font-size:16px;"));
    auto* title = new QLabel(QStringLiteral("Saved parts"), header);
    title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;"));
    auto* count = new QLabel(QString::number(n), header);
    count->setObjectName(QStringLiteral("savedPartsCount"));
    count->setStyleSheet(QStringLiteral("color:%1;").arg(savedPartsQuietInk()));
    headerRow->addWidget(mark);
    headerRow->addWidget(title, 1);
    headerRow->addWidget(count);
    col->addWidget(header);
    if (n == 0) {
        auto* icon = new QLabel(QStringLiteral("🔖"), list_);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("font-size:44px;color:%1;").arg(savedPartsQuietInk()));
        col->addWidget(icon);
        auto* empty = new QLabel(QStringLiteral("No saved parts yet.\nSplit a clip in the Studio, select a part and "
                                                "tap the save icon to reuse it later."),
                                 list_);
        empty->setStyleSheet(QStringLiteral("color:%1;").arg(savedPartsQuietInk()));
        empty->setObjectName(QStringLiteral("savedPartsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        col->addWidget(empty, 1);
        // The hint has a stretch factor of its own and fills the sheet, so the closing stretch is
        // not needed here.
        return;
    }
    for (int i = 0; i < n; ++i) {
        // A reference into the project's list, good only while the row is being built; the remove
        // handler below therefore copies the id and the name.
        const SavedVideoPart& part = project->savedParts[size_t(i)];
        auto* row = new QPushButton(list_);
        row->setObjectName(QStringLiteral("savedPart_%1").arg(i));
        row->setFlat(true);
        row->setMinimumHeight(66);
        auto* line = new QHBoxLayout(row);
        line->addWidget(savedPartThumb(part, row));
        auto* texts = new QVBoxLayout;
        auto* titleRow = new QHBoxLayout;
        auto* name = new QLabel(row);
        name->setObjectName(QStringLiteral("savedPartName"));
        name->setStyleSheet(QStringLiteral("font-weight:600;"));
        // Cut to 260 pixels so that the kind tag keeps its place; the tooltip carries the full
        // name.
        name->setText(name->fontMetrics().elidedText(part.name, Qt::ElideRight, 260));
        name->setToolTip(part.name);
        titleRow->addWidget(name);
        titleRow->addWidget(kindTag(!part.studio.trimOnly, part.kindLabel(), row));
        titleRow->addStretch(1);
        auto* sub = new QLabel(subtitleOf(part), row);
        sub->setObjectName(QStringLiteral("savedPartSubtitle"));
        sub->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(savedPartsQuietInk()));
        texts->addLayout(titleRow);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        // A child of the row's button that takes its own clicks, so pressing it does not also
        // choose the row.
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("savedPartRemove_%1").arg(i));
        remove->setText(QStringLiteral("🗑"));
        remove->setToolTip(QStringLiteral("Remove"));
        line->addWidget(remove);
        col->addWidget(row);
        // The index is enough here, as finishing ends the sheet. Removal goes by id, because it
        // waits for an answer and positions can shift meanwhile.
        connect(row, &QPushButton::clicked, this, [this, i] { finish(i); });
        connect(remove, &QToolButton::clicked, this, [this, id = part.id, n = part.name] {
            // QCoro starts the task at once and lets it run on after the Task object is dropped,
            // so nothing has to hold it.
            auto t = confirmRemove(id, n);
            Q_UNUSED(t);
        });
    }
    col->addStretch(1);
}

QCoro::Task<bool> SavedPartsSheet::askRemove(QString name)
{
    // An installed answer is returned without any box being created.
    if (installedRemoveConfirm())
        co_return installedRemoveConfirm()(name);
    // The box is a child of the sheet and goes with it, so after the wait both pointers are tested
    // before either object is used.
    QPointer<SavedPartsSheet> self(this);
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Remove saved part?"),
                                                removeQuestion(name), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("removeSavedPartBox"));
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    // Enter presses Remove; Escape presses Cancel, the only button with the reject role.
    remove->setDefault(true);
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
    if (!self || !box)
        co_return false;
    // Compared by button, so every way of closing the box other than Remove counts as a no.
    const bool confirmed = box->clickedButton() == remove;
    box->deleteLater();
    co_return confirmed;
}

// The id and name are taken by value: they live in the coroutine and outlast the row whose click
// started it.
QCoro::Task<void> SavedPartsSheet::confirmRemove(QString id, QString name)
{
    QPointer<SavedPartsSheet> self(this);
    auto asking = askRemove(name);
    const bool confirmed = co_await asking;
    if (!self || !confirmed)
        co_return;
    auto removing = SavedPartsStore::instance().remove(id);
    const bool removed = co_await removing;
    if (!self)
        co_return;
    // A project that could not be written keeps the part: say so rather than pretend.
    if (!removed && SavedPartsStore::instance().project())
        Notice::show(this, QStringLiteral("Could not remove the part. Please try again."), 4000);
    // Also reached when the removal failed, so the rows match the project's list either way.
    rebuild();
}

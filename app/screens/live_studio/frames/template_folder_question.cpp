/*
 * Shows a folder with notes about its drive and cloud syncing, and asks with it in a dialog. Each
 * new folder goes through lookUpDrive, which clears the drive type, rebuilds the rows and starts a
 * probe on a worker thread; the answer comes back to the UI thread and rebuilds them again. The
 * rows are made anew from folder_ and driveType_ each time, so both must be set before rebuild
 * runs. The static ask wraps the widget in a LiveDialog and turns its answer into a folder or
 * nothing.
 */
#include "app/screens/live_studio/frames/template_folder_question.h"

#include <QFileDialog>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <algorithm>

#include "app/config/zq_colors.h"
#include "app/services/live/mbvt_store.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/spinner.h"

namespace {
namespace template_folder_parts {

// While this is empty, lookUpDrive uses the store's own probe.
TemplateFolderQuestion::DriveProbe& probeOverride()
{
    static TemplateFolderQuestion::DriveProbe probe;
    return probe;
}

TemplateFolderQuestion::FolderPicker& pickerOverride()
{
    static TemplateFolderQuestion::FolderPicker picker;
    return picker;
}

// getExistingDirectory blocks in an event loop of its own and gives an empty text on cancel; the
// coroutine only fits it to the FolderPicker type. Widgets can be destroyed during that loop,
// which is why changeFolder checks itself afterwards.
QCoro::Task<QString> pickFolderOnPlatform(QWidget* parent, QString title, QString start)
{
    co_return QFileDialog::getExistingDirectory(parent, title, start);
}

// The label has no parent yet; the layout it is added to gives it one.
QLabel* iconLabel(const ZqIcon& icon, int size, quint32 argb)
{
    auto* label = new QLabel;
    label->setPixmap(icon.toIcon(size, ZqText::color(argb)).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

} // namespace template_folder_parts
} // namespace

namespace tfp = template_folder_parts;

// Must be set before a question is made, because the constructor already starts the first lookup.
void TemplateFolderQuestion::setDriveProbeForTesting(DriveProbe probe) { tfp::probeOverride() = std::move(probe); }

void TemplateFolderQuestion::setFolderPickerForTesting(FolderPicker picker) { tfp::pickerOverride() = std::move(picker); }

TemplateFolderQuestion::TemplateFolderQuestion(QString folder, QWidget* parent)
    : QWidget(parent)
    , folder_(std::move(folder))
{
    setObjectName(QStringLiteral("templateFolderQuestion"));
    setFixedWidth(kWidth);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    // Comes last because it fills column_ at once. The first rows therefore show the spinner.
    lookUpDrive();
}

bool TemplateFolderQuestion::cloudNoteShown() const { return cloud_ != nullptr; }

QString TemplateFolderQuestion::driveNoteState() const
{
    if (!driveType_)
        return QStringLiteral("pending");
    // Other answers of the probe become an empty text, in line with driveNote, which shows nothing
    // for them.
    return *driveType_ == QLatin1String("SSD") || *driveType_ == QLatin1String("HDD") ? *driveType_ : QString();
}

// The base class gives -1 when the layout's height does not depend on its width; the minimum hint
// then decides alone.
int TemplateFolderQuestion::heightForWidth(int width) const
{
    // The wrapped folder path and notes hold the layout's minimum above what they need at
    // this fixed width; the dialog is asked for the height the question really takes, so
    // the card grows with a new note rather than scrolling it out of sight.
    return std::max(QWidget::heightForWidth(width), minimumSizeHint().height());
}

void TemplateFolderQuestion::lookUpDrive()
{
    // Each lookup has a number. If folder A starts number 1 and folder B number 2 before A has
    // answered, A's answer compares 1 with 2 and is dropped, so B never shows A's drive.
    const int mine = ++lookup_;
    // Cleared before the rebuild, so that the old folder's note gives way to the spinner.
    driveType_.reset();
    rebuild();
    const DriveProbe probe = tfp::probeOverride() ? tfp::probeOverride() : DriveProbe(&MbvtStore::driveType);
    // A child of the question, so when the question is destroyed the watcher goes too and its
    // answer reaches nobody.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, mine] {
        // Comes before the number check, so that the watcher of an outdated lookup is deleted too.
        watcher->deleteLater();
        if (mine != lookup_)
            return;
        driveType_ = watcher->result();
        rebuild();
    });
    // Set after connecting, so that a quick answer is not missed. The probe and the folder are
    // copied into the job, because the worker must not read members the UI thread may change.
    watcher->setFuture(QtConcurrent::run([probe, folder = folder_] { return probe(folder); }));
}

QCoro::Task<void> TemplateFolderQuestion::changeFolder()
{
    // The question can be closed while the picker is open, so self is tested before any member is
    // touched.
    QPointer<TemplateFolderQuestion> self(this);
    const FolderPicker picker = tfp::pickerOverride() ? tfp::pickerOverride() : FolderPicker(&tfp::pickFolderOnPlatform);
    auto picking = picker(window(), tr("Choose where to save templates"), folder_);
    const QString chosen = co_await std::move(picking);
    if (!self || chosen.isEmpty())
        co_return;
    folder_ = chosen;
    lookUpDrive();
}

void TemplateFolderQuestion::rebuild()
{
    // Taking an item only removes it from the layout; its widget stays a child of the question and
    // would still be painted without the hide.
    while (QLayoutItem* item = column_->takeAt(0)) {
        // Hidden at once, deleted later: the button that asked may still be in its click.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old note is waiting for deletion, and cloudNoteShown would otherwise still report it.
    cloud_ = nullptr;
    const ZqColors& c = ZqColors::of(this);

    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("templateFolderBox"));
    // The selector names the box because QLabel is itself a QFrame: a plain QFrame rule would draw
    // the border around the labels inside as well.
    box->setStyleSheet(QStringLiteral("QFrame#templateFolderBox{background:%1;border:1px solid %2;border-radius:8px;}")
                           .arg(ZqText::color(c.well).name(QColor::HexArgb), ZqText::color(c.border).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(tfp::iconLabel(ZqIcon::Glyph::folder, 18, c.accent), 0, Qt::AlignTop);
    auto* path = new QLabel;
    path->setObjectName(QStringLiteral("templateFolderPath"));
    ZqText::value(c).applyTo(path);
    path->setText(folder_);
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(path, 1);
    column_->addWidget(box);

    if (MbvtStore::isCloudSynced(folder_)) {
        cloud_ = cloudNote();
        column_->addWidget(cloud_);
    }
    // The drive note's place is kept as tall as the warning it may become, so the answer
    // arriving never pushes the rest of the question out of the card.
    auto* driveSlot = new QWidget;
    driveSlot->setObjectName(QStringLiteral("templateDriveSlot"));
    auto* slotColumn = new QVBoxLayout(driveSlot);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    // An unknown drive type gives no note, yet the slot stays and keeps its height.
    if (QWidget* note = driveNote(driveType_))
        slotColumn->addWidget(note, 0, Qt::AlignVCenter);
    // Never shown, only measured. Its text must stay the same as that of the HDD note in
    // driveNote, or the reserved height no longer fits.
    ZqNotice sample(tr("Your templates may be slow. Please save them on an SSD drive."), false);
    sample.ensurePolished();
    // The text wraps, so its height is asked for the question's fixed width where the notice
    // supports that.
    driveSlot->setMinimumHeight(sample.hasHeightForWidth() ? sample.heightForWidth(kWidth) : sample.sizeHint().height());
    column_->addWidget(driveSlot);

    auto* change = new QPushButton(ZqIcon(ZqIcon::Glyph::folder).toIcon(16, ZqText::color(c.accent)), tr("Change folder"));
    change->setObjectName(QStringLiteral("templateChangeFolder"));
    change->setFlat(true);
    change->setCursor(Qt::PointingHandCursor);
    change->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:4px 2px;font-weight:600;}")
                              .arg(ZqText::color(c.accent).name()));
    // The task can be dropped here: a QCoro task starts at once and runs on without its handle.
    connect(change, &QPushButton::clicked, this, [this] {
        auto changing = changeFolder();
        Q_UNUSED(changing);
    });
    column_->addWidget(change, 0, Qt::AlignLeft);
    // Measured with their style sheets applied, so the card is sized for what it shows.
    for (int i = 0; i < column_->count(); ++i) {
        if (QWidget* w = column_->itemAt(i)->widget()) {
            // Shown now rather than on the next turn, so the layout counts them at once.
            if (isVisible())
                w->show();
            w->ensurePolished();
            for (QWidget* inner : w->findChildren<QWidget*>())
                inner->ensurePolished();
        }
    }
    // Drops the sizes the layout has cached, so that the next request measures the new rows.
    column_->invalidate();
    updateGeometry();
    // The notes change the question's height while it is shown: the layer holding the
    // dialog sizes its card again once the new rows are in (they show on the next turn).
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        // During the constructor's rebuild the question is not yet inside an overlay, so nothing
        // is placed then. Later on only the nearest overlay is.
        if (auto* layer = qobject_cast<ZqOverlay*>(up)) {
            QPointer<TemplateFolderQuestion> self(this);
            // With the layer as context the call is dropped once the layer is gone, while self
            // covers the question alone. Activating the layout first gives place() the new height.
            QTimer::singleShot(0, layer, [layer, self] {
                if (self)
                    self->layout()->activate();
                layer->place();
            });
            break;
        }
    }
}

// Gives a widget without a parent, or null when there is nothing to say. No value means the lookup
// still runs; an empty text means it ended without a known type.
QWidget* TemplateFolderQuestion::driveNote(const std::optional<QString>& type)
{
    const ZqColors& c = ZqColors::of(this);
    if (!type) {
        auto* spin = new Spinner(12);
        spin->setObjectName(QStringLiteral("templateDrivePending"));
        return spin;
    }
    if (*type == QLatin1String("SSD")) {
        auto* note = new QWidget;
        note->setObjectName(QStringLiteral("templateDriveSsd"));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(tfp::iconLabel(ZqIcon::Glyph::check, 16, c.green));
        auto* text = new QLabel;
        ZqText::label(c).applyTo(text);
        text->setText(tr("SSD drive"));
        row->addWidget(text);
        row->addStretch(1);
        return note;
    }
    if (*type == QLatin1String("HDD")) {
        auto* note = new ZqNotice(tr("Your templates may be slow. Please save them on an SSD drive."), false);
        note->setObjectName(QStringLiteral("templateDriveHdd"));
        note->setIcon(ZqIcon::Glyph::warning);
        return note;
    }
    return nullptr;
}

QWidget* TemplateFolderQuestion::cloudNote()
{
    auto* note = new ZqNotice(tr("This folder is synced to the cloud (OneDrive). Templates will be uploaded and may "
                                 "not open without internet. Please choose a folder on this PC."),
                              false);
    note->setObjectName(QStringLiteral("templateCloudNote"));
    note->setIcon(ZqIcon::Glyph::infoOutline);
    return note;
}

QCoro::Task<std::optional<QString>> TemplateFolderQuestion::ask(QWidget* at, QString folder)
{
    auto* dialog = new LiveDialog(tr("Where should templates be saved?"));
    dialog->setObjectName(QStringLiteral("templateFolderDialog"));
    auto* question = new TemplateFolderQuestion(std::move(folder));
    dialog->setContent(question);
    // 60 wider than the question's fixed width, 520 in all, which leaves room around it.
    dialog->setMaxWidth(kWidth + 60);
    QPointer<TemplateFolderQuestion> asked(question);
    // "Not now" closes with a bool and "Save here" with a text; the type alone tells them apart
    // below. If the question is already gone, "Save here" answers false too.
    dialog->setActions({LiveDialog::quietAction(tr("Not now"), [dialog] { dialog->close(false); }),
                        LiveDialog::primaryAction(tr("Save here"), [dialog, asked] {
                            dialog->close(asked ? QVariant(asked->folder()) : QVariant(false));
                        })});
    auto running = LiveDialog::run(at, dialog);
    const std::optional<QVariant> answer = co_await std::move(running);
    // Covers both a dialog that ended without an answer and one closed with false.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

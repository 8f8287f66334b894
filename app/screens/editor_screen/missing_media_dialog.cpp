#include "app/screens/editor_screen/missing_media_dialog.h"

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QFileInfo>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_auto_save.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/themed_style.h"
#include "app/widgets/clear_layout_later.h"

namespace {
const QColor kRed(0xE5, 0x39, 0x35);

QString rowIcon(MissingMediaKind kind)
{
    switch (kind) {
    case MissingMediaKind::audio:
        return QStringLiteral("♪̸");
    case MissingMediaKind::logo:
        return QStringLiteral("⊘");
    default:
        break;
    }
    return QStringLiteral("▨");
}

bool isPictureFile(const QString& path)
{
    static const QStringList pictures = {QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                         QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"),
                                         QStringLiteral("bmp"),  QStringLiteral("gif")};
    return pictures.contains(QFileInfo(path).suffix().toLower());
}

// The media item for a file chosen again; a clip gets its length when it can be measured.
QCoro::Task<VideoFileItem> pickedItem(QString path)
{
    const QFileInfo info(path);
    const bool picture = isPictureFile(path);
    std::int64_t durationMs = 0;
    if (!picture) {
        auto measure = EditorSeams::current().mediaDurationSec(path);
        const double seconds = co_await measure;
        if (seconds > 0)
            durationMs = std::int64_t(seconds * 1000.0 + 0.5);
    }
    co_return VideoFileItem(path, info.fileName(), durationMs, info.size(), picture);
}

void persist(EditorScreen* screen) { screen->autoSave().saveDetached(); }
} // namespace

QString MissingMediaDialog::englishNotice(int count)
{
    return QString::number(count) + QStringLiteral(" file") + (count >= 2 ? QStringLiteral("s") : QString())
           + QStringLiteral(" in this project can't be opened. The file was moved, renamed or deleted after it was "
                            "picked. Tap \"Add again\" and choose the same file — your text, timing and layout stay "
                            "as they are.");
}

QString MissingMediaDialog::hindiNotice(int count)
{
    return QStringLiteral("इस project की ") + QString::number(count)
           + QStringLiteral(" file नहीं खुल पा रही। चुनने के बाद file हटा दी गई, उसका नाम बदल गया या वह कहीं और मूव हो गई है। "
                            "\"Add again\" दबाकर वही file दोबारा चुनें — आपका text, timing और layout वैसा ही रहेगा।");
}

MissingMediaDialog::MissingMediaDialog(EditorScreen* screen, std::vector<MissingMediaEntry> entries)
    : EditorDialog(screen, QStringLiteral("missingMediaDialog"), QStringLiteral("Missing Files / फाइलें नहीं मिलीं")),
      screen_(screen), entries_(std::move(entries))
{
    setDismissible(false);
    setIcon(PaintedIcons::warningTriangle(26, QColor(0xFF, 0x98, 0x00)));
    setMaximumWidth(440 + 48);
    english_ = addText(QString());
    english_->setObjectName(QStringLiteral("missingMediaEnglish"));
    hindi_ = addText(QString());
    hindi_->setObjectName(QStringLiteral("missingMediaHindi"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(200);
    auto* list = new QWidget(scroll);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list);
    content()->addWidget(scroll);
    const bool anyAction = std::any_of(entries_.begin(), entries_.end(),
                                       [](const MissingMediaEntry& e) { return e.relinkMedia || e.relinkPath; });
    QLabel* note = addText(anyAction ? QStringLiteral("\"Remove all\" drops the missing files; the rest of the project keeps working.")
                                     : QStringLiteral("Add the logo again from the Logo tab after continuing."));
    note->setForegroundRole(QPalette::PlaceholderText);
    addButton(QStringLiteral("Go Back"), goBack);
    addButton(QStringLiteral("Remove all & Continue"), removeAll, true);
    fillRows();
}

void MissingMediaDialog::fillRows()
{
    const int count = int(entries_.size());
    english_->setText(englishNotice(count));
    hindi_->setText(hindiNotice(count));
    // A row's own "Choose again" asks for the rows anew.
    clearLayoutLater(rows_);
    for (int i = 0; i < count; ++i) {
        const MissingMediaEntry& entry = entries_[size_t(i)];
        auto* row = new QWidget(rows_->parentWidget());
        row->setObjectName(QStringLiteral("missingMediaRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* icon = new QLabel(rowIcon(entry.kind), row);
        ThemedStyle::set(icon, QStringLiteral("color: %1; font-size: 18px;").arg(kRed.name()));
        line->addWidget(icon);
        auto* label = new QLabel(entry.label, row);
        label->setWordWrap(true);
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        line->addWidget(label, 1);
        if (entry.relinkMedia || entry.relinkPath) {
            auto* again = new QPushButton(QStringLiteral("Add again"), row);
            again->setObjectName(QStringLiteral("missingMediaAddAgain"));
            connect(again, &QPushButton::clicked, this, [this, i] { runReported(repick(i), this, "[Editor]"); });
            line->addWidget(again);
        } else {
            auto* logoTab = new QLabel(QStringLiteral("Logo tab"), row);
            logoTab->setObjectName(QStringLiteral("missingMediaLogoTab"));
            logoTab->setToolTip(QStringLiteral("Add the logo again from the Logo tab"));
            ThemedStyle::set(logoTab, QStringLiteral("color: grey;"));
            line->addWidget(logoTab);
        }
        rows_->addWidget(row);
    }
}

QCoro::Task<void> MissingMediaDialog::repick(int row)
{
    if (row < 0 || row >= int(entries_.size()) || !screen_)
        co_return;
    QPointer<MissingMediaDialog> self(this);
    const MissingMediaEntry entry = entries_[size_t(row)];
    const QString path = EditorSeams::current().chooseMedia(this, entry.kind);
    if (path.isEmpty() || !self || !screen_)
        co_return;
    bool changed = false;
    if (entry.relinkMedia) {
        auto make = pickedItem(path);
        const VideoFileItem item = co_await make;
        if (!self || !screen_)
            co_return;
        entry.relinkMedia(item);
        changed = true;
    } else if (entry.relinkPath) {
        entry.relinkPath(path);
        changed = true;
    }
    if (!changed)
        co_return;
    persist(screen_);
    entries_ = screen_->project().findMissingEntries();
    if (entries_.empty()) {
        done(allFixed);
        co_return;
    }
    fillRows();
}

QCoro::Task<void> MissingMediaDialog::verify(QPointer<EditorScreen> screen)
{
    if (!screen || !screen->mounted())
        co_return;
    std::vector<MissingMediaEntry> entries = screen->project().findMissingEntries();
    if (entries.empty())
        co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!screen || !screen->mounted())
        co_return;
    // The entries point into the project: find them again after the yield.
    entries = screen->project().findMissingEntries();
    if (entries.empty())
        co_return;
    QPointer<EditorDialog> dialog = new MissingMediaDialog(screen, std::move(entries));
    auto shown = EditorDialog::run(dialog);
    const int answer = co_await shown;
    if (!screen || !screen->mounted())
        co_return;
    switch (answer) {
    case goBack:
        screen->closePage();
        break;
    case removeAll:
        screen->project().cleanMissingFiles();
        persist(screen);
        screen->rebuild();
        break;
    case allFixed:
        screen->rebuild();
        break;
    default:
        break;
    }
}

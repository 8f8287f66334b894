/*
 * Asks what to do with picked files that need converting, and hands the answer to a waiting
 * coroutine. The probes decide between two layouts: camera mode adds two tiles, whose selection
 * the main button returns, while the general mode has one fixed conversion answer. Every button
 * stores its choice before closing the dialog, so the stored answer and not the dialog's result
 * code tells the outcomes apart. The static show opens the dialog, waits for it to finish, copies
 * the answer out and then deletes the dialog.
 */
#include "app/widgets/normalize_prompt_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"

namespace {

QLabel* chip(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("background: rgba(255,160,0,0.18); color: #c77700; border-radius: 8px;"
                                        "padding: 2px 8px; font-size: 11px; font-weight: 600;"));
    // Keeps the chip at the size of its text, so the row's layout can't stretch its coloured
    // ground.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// A failed probe is reported in words instead of measurements. Otherwise a 1920 by 1080 clip of
// 12.34 seconds reads "1920x1080 • 12.3s".
QString probeDetail(const NormalizeProbe& p)
{
    if (p.probeFailed)
        return QStringLiteral("Probe failed — will convert as fallback");
    return QStringLiteral("%1x%2 • %3s").arg(p.width).arg(p.height).arg(p.durationSec, 0, 'f', 1);
}

} // namespace

QString normalizeChoiceName(NormalizeChoice choice)
{
    // There is no default case, so compilers that check enum switches can warn when a new choice
    // is added. The empty string after the switch serves values outside the enumerators.
    switch (choice) {
    case NormalizeChoice::skipConvertible: return QStringLiteral("skipConvertible");
    case NormalizeChoice::quickImport: return QStringLiteral("quickImport");
    case NormalizeChoice::convertAndImport: return QStringLiteral("convertAndImport");
    case NormalizeChoice::cancel: return QStringLiteral("cancel");
    }
    return {};
}

bool NormalizePromptDialog::isCameraMode(const std::vector<NormalizeProbe>& probes)
{
    // The empty list is ruled out by hand, because all_of is true for an empty range. The longer
    // side is measured, so a portrait 1080x1920 file passes and a 2560x1440 one fails. A single
    // file that does not fit puts the whole pick into the general mode.
    return !probes.empty() && std::all_of(probes.begin(), probes.end(), [](const NormalizeProbe& p) {
        return p.isMtsContainer() && !p.isVfr && std::max(p.width, p.height) <= 1920;
    });
}

NormalizePromptDialog::NormalizePromptDialog(const std::vector<NormalizeProbe>& probes, int totalPicked, QWidget* parent)
    : QDialog(parent)
    , cameraMode_(isCameraMode(probes))
{
    setModal(true);
    setFixedWidth(420);
    const int n = int(probes.size());
    // totalPicked counts the whole pick, including the probed files: 5 picked with 2 probes leaves
    // 3 others. At zero or below, both the note about other files and the skip button are left
    // out.
    const int others = totalPicked - n;
    setWindowTitle(cameraMode_ ? QStringLiteral("Camera Video") : QStringLiteral("Format Conversion Needed"));

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(GlyphIcons::pixmap(GlyphIcons::Film, 24, DialogStyle::primary(this)));
    auto* title = new QLabel(windowTitle(), this);
    DialogStyle::makeTitle(title, 18);
    heading->addWidget(icon);
    heading->addWidget(title, 1);
    layout->addLayout(heading);

    QString message;
    if (cameraMode_)
        message = n == 1 ? QStringLiteral("This camera video needs to be converted. Choose how:")
                         : QStringLiteral("These %1 camera videos need to be converted. Choose how:").arg(n);
    else
        message = n == 1 ? QStringLiteral("1 file needs to be converted before it can be used.")
                         : QStringLiteral("%1 files need to be converted before they can be used.").arg(n);
    auto* text = new QLabel(message, this);
    text->setWordWrap(true);
    layout->addWidget(text);

    // Created without a parent, since the scroll area takes ownership in setWidget below.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (const auto& p : probes)
        rows->addWidget(probeRow(p));
    // Takes up the spare height, so a short list stays at the top with its rows unstretched.
    rows->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // A long pick scrolls inside this height instead of pushing the buttons off the screen.
    scroll->setMaximumHeight(240);
    layout->addWidget(scroll);

    if (cameraMode_)
        layout->addWidget(tiles());
    if (others > 0) {
        auto* note = new QHBoxLayout;
        auto* check = new QLabel(this);
        check->setPixmap(GlyphIcons::pixmap(GlyphIcons::Check, 16, QColor(0x2e, 0x9d, 0x4f)));
        note->addWidget(check);
        note->addWidget(new QLabel(others == 1 ? QStringLiteral("1 other file ready to import")
                                               : QStringLiteral("%1 other files ready to import").arg(others),
                                   this),
                        1);
        layout->addLayout(note);
    }

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    DialogStyle::makeText(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { answerWith(NormalizeChoice::cancel); });
    buttons->addWidget(cancel);
    if (others > 0) {
        skip_ = new QPushButton(QStringLiteral("Skip These"), this);
        DialogStyle::makeText(skip_);
        connect(skip_, &QPushButton::clicked, this, [this] { answerWith(NormalizeChoice::skipConvertible); });
        buttons->addWidget(skip_);
    }
    buttons->addStretch();
    // The doubled ampersand shows as a single one; a lone one would mark a keyboard shortcut in
    // the label.
    auto* main = new QPushButton(cameraMode_ ? QStringLiteral("Import") : QStringLiteral("Convert && Import"), this);
    main->setIcon(GlyphIcons::icon(GlyphIcons::Sparkles, DialogStyle::onPrimary(this)));
    DialogStyle::makeFilled(main);
    // Lets Enter press this button when no other auto-default button holds the focus.
    main->setDefault(true);
    // The selection is read at the moment of the click, so the tile chosen last counts.
    connect(main, &QPushButton::clicked, this,
            [this] { answerWith(cameraMode_ ? selected_ : NormalizeChoice::convertAndImport); });
    buttons->addWidget(main);
    layout->addLayout(buttons);
}

QWidget* NormalizePromptDialog::probeRow(const NormalizeProbe& p)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setPixmap(GlyphIcons::pixmap(GlyphIcons::Film, 18, palette().color(QPalette::Mid)));
    auto* texts = new QVBoxLayout;
    // The name is cut to 260 pixels with an ellipsis, and plain text keeps angle brackets in a
    // file name from being taken as markup.
    auto* name = new QLabel(fontMetrics().elidedText(p.displayName(), Qt::ElideRight, 260), row);
    name->setTextFormat(Qt::PlainText);
    auto* detail = new QLabel(probeDetail(p), row);
    detail->setStyleSheet(QStringLiteral("color: #777777; font-size: 11px;"));
    texts->addWidget(name);
    texts->addWidget(detail);
    h->addWidget(icon);
    h->addLayout(texts, 1);
    h->addWidget(chip(p.reasonChip(), row), 0, Qt::AlignVCenter);
    return row;
}

// Both tiles must exist before they are painted, because paintTiles checks only the first for null
// and then uses both. The initial selection is convertAndImport, so "Reduce Frame Rate" starts out
// marked.
QWidget* NormalizePromptDialog::tiles()
{
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 6, 0, 6);
    fastTile_ = new QPushButton(QStringLiteral("Fast Convert\nReady in seconds"), box);
    reduceTile_ = new QPushButton(QStringLiteral("Reduce Frame Rate\nTakes longer, exports much faster"), box);
    for (auto* tile : {fastTile_, reduceTile_}) {
        tile->setMinimumHeight(52);
        v->addWidget(tile);
    }
    connect(fastTile_, &QPushButton::clicked, this, [this] { selectTile(NormalizeChoice::quickImport); });
    connect(reduceTile_, &QPushButton::clicked, this, [this] { selectTile(NormalizeChoice::convertAndImport); });
    paintTiles();
    return box;
}

// Records and shows the selection without closing the dialog; in camera mode the main button
// returns it later. The choice should be one of the two tile values, as another would leave both
// tiles unmarked and still be returned.
void NormalizePromptDialog::selectTile(NormalizeChoice choice)
{
    selected_ = choice;
    paintTiles();
}

void NormalizePromptDialog::paintTiles()
{
    // Outside camera mode the tiles are never built, and a selection then changes only the stored
    // value.
    if (!fastTile_)
        return;
    // Each tile paints its own ground: the theme fills push buttons with the accent, which
    // would make both tiles look chosen.
    const QColor accent = DialogStyle::primary(this);
    const QString ink = palette().color(QPalette::WindowText).name();
    for (auto [tile, choice] : {std::pair{fastTile_, NormalizeChoice::quickImport},
                                std::pair{reduceTile_, NormalizeChoice::convertAndImport}}) {
        const bool on = selected_ == choice;
        // The tile's own text is the source of its label, so the old tick is stripped before a new
        // one may be added. "✓ Fast Convert" goes back to "Fast Convert", and repeated painting
        // never piles up ticks.
        const QString label = tile->text().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("✓ "));
        const QString sub = tile->text().section(QLatin1Char('\n'), 1);
        tile->setText((on ? QStringLiteral("✓ ") : QString()) + label + QLatin1Char('\n') + sub);
        // Each arg call fills the lowest numbered marker left, so the calls must keep the order of
        // %1 to %5: border colour, the three parts of the tint, then the text colour.
        tile->setStyleSheet(on ? QStringLiteral("text-align: left; padding: 8px; border: 2px solid %1; border-radius: 10px;"
                                                "background: rgba(%2,%3,%4,0.16); color: %5;")
                                     .arg(accent.name())
                                     .arg(accent.red())
                                     .arg(accent.green())
                                     .arg(accent.blue())
                                     .arg(ink)
                               : QStringLiteral("text-align: left; padding: 8px; border: 1px solid palette(mid);"
                                                "border-radius: 10px; background: transparent; color: %1;")
                                     .arg(ink));
    }
}

void NormalizePromptDialog::answerWith(NormalizeChoice choice)
{
    // Stored before accept, because accept emits finished and the waiting side reads the answer
    // after that. Cancel takes this path too, so an accepted dialog does not by itself mean that
    // an import was chosen.
    answer_ = choice;
    accept();
}

void NormalizePromptDialog::choose(NormalizeChoice choice)
{
    // Marks the matching tile first, so the stored selection agrees with the answer given right
    // after it.
    if (cameraMode_ && (choice == NormalizeChoice::quickImport || choice == NormalizeChoice::convertAndImport))
        selectTile(choice);
    answerWith(choice);
}

// The probes are taken by value because the coroutine outlives the call that started it, and a
// reference to the caller's list could dangle across the wait.
QCoro::Task<std::optional<NormalizeChoice>> NormalizePromptDialog::show(QWidget* context, std::vector<NormalizeProbe> probes,
                                                                        int totalPicked)
{
    // Deleted after its close was awaited, never on close (the waiter would be lost);
    // the window of the screen owns it meanwhile.
    QPointer<NormalizePromptDialog> dialog =
        new NormalizePromptDialog(probes, totalPicked, context ? context->window() : nullptr);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // Copied out before the deletion. Escape leaves the answer empty, which differs from the
    // Cancel button's explicit NormalizeChoice::cancel; a dialog that is already gone also counts
    // as no answer.
    const auto answer = dialog ? dialog->answer() : std::nullopt;
    delete dialog.data();
    co_return answer;
}

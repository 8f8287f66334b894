/*
 * Lets the user pick a resolution cap and a speed for converting a clip, and hands the pair back
 * as VideoFixOptions. The chips call chooseHeight() and chooseQuality(), which store the choice
 * and call restyle() to bring the chips and the explaining line into step with it. confirm()
 * freezes the choice in answer_ and finishes the sheet; ask() picks answer_ up through the
 * finished signal. Cancelling leaves answer_ empty, which is how ask() tells the two endings
 * apart.
 */
#include "app/widgets/video_edit_panel/fix_video_sheet.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"

namespace {

QLabel* fixSheetText(const QString& text, QWidget* parent, const QString& style)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

} // namespace

FixVideoSheet::FixVideoSheet(QWidget* context)
    : BottomSheet(context, {0.62, 0.4, 0.95})
{
    setObjectName(QStringLiteral("fixVideoSheet"));
    QVBoxLayout* b = body();
    b->addWidget(fixSheetText(QStringLiteral("🔧  Fix Video"), card(), QStringLiteral("font-size: 18px; font-weight: 700;")));
    b->addWidget(fixSheetText(QStringLiteral("Make a clean copy for export. Use this only if your exported video looks "
                                             "wrong (stutter / wrong speed)."),
                              card(), QStringLiteral("font-size: 13px;")));
    b->addWidget(fixSheetText(QStringLiteral("Quality (resolution)"), card(), QStringLiteral("font-weight: 600;")));
    auto* heights = new QHBoxLayout;
    // The number is the cap passed to chooseHeight(); 0 stands for "Original" and matches the
    // initial maxHeight_, so that chip starts highlighted.
    for (const auto& [label, cap] : std::initializer_list<std::pair<const char*, int>>{
             {"Original", 0}, {"1080p", 1080}, {"720p", 720}, {"480p", 480}}) {
        auto* chip = new QPushButton(QString::fromLatin1(label), card());
        // The plain copy is there for the lambda: before C++20 a structured binding cannot be
        // captured.
        const int value = cap;
        connect(chip, &QPushButton::clicked, this, [this, value] { chooseHeight(value); });
        heights->addWidget(chip);
        heightChips_.emplace_back(cap, chip);
    }
    heights->addStretch(1);
    b->addLayout(heights);
    b->addWidget(fixSheetText(QStringLiteral("Speed"), card(), QStringLiteral("font-weight: 600;")));
    auto* speeds = new QHBoxLayout;
    // The second word of each pair is the key stored in quality_. restyle() and speedLine()
    // compare against the same spelling, so a changed word must be changed there and in the
    // header's default too.
    for (const auto& [label, word] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Fast", "fast"}, {"Balanced", "balanced"}, {"Best quality", "best"}}) {
        auto* chip = new QPushButton(QString::fromLatin1(label), card());
        const QString value = QString::fromLatin1(word);
        connect(chip, &QPushButton::clicked, this, [this, value] { chooseQuality(value); });
        speeds->addWidget(chip);
        speedChips_.emplace_back(value, chip);
    }
    speeds->addStretch(1);
    b->addLayout(speeds);
    speedLine_ = fixSheetText(QString(), card(), QStringLiteral("font-size: 12px;"));
    speedLine_->setObjectName(QStringLiteral("fixSpeedLine"));
    b->addWidget(speedLine_);
    b->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card());
    cancel->setObjectName(QStringLiteral("fixCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(-1); });
    auto* fix = new QPushButton(QStringLiteral("✔  Fix Video"), card());
    fix->setObjectName(QStringLiteral("fixConfirm"));
    connect(fix, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(fix, 1);
    b->addLayout(buttons);
    // Must come last: it walks both chip lists and writes to speedLine_, which is null until the
    // lines above have run.
    restyle();
}

// A word other than "fast" or "best" gets the balanced line, so an unknown word still yields text.
QString FixVideoSheet::speedLine(const QString& quality)
{
    if (quality == QLatin1String("fast"))
        return QStringLiteral("Fastest — finishes quickly, slightly lower quality.");
    if (quality == QLatin1String("best"))
        return QStringLiteral("Best quality — takes longer to convert.");
    return QStringLiteral("Balanced — good quality and speed.");
}

void FixVideoSheet::chooseHeight(int maxHeight)
{
    maxHeight_ = maxHeight;
    restyle();
}

void FixVideoSheet::chooseQuality(const QString& quality)
{
    quality_ = quality;
    restyle();
}

VideoFixOptions FixVideoSheet::options() const
{
    VideoFixOptions o;
    o.maxHeight = maxHeight_;
    o.quality = quality_;
    // The speed choice travels only in quality; this flag stays false even when "Fast" is picked.
    o.fastConvert = false;
    return o;
}

QString FixVideoSheet::currentSpeedLine() const { return speedLine_->text(); }

void FixVideoSheet::confirm()
{
    // The answer has to be stored before finish(), because the handler in ask() reads it when the
    // finished signal arrives.
    answer_ = options();
    finish(1);
}

// Repaints all chips rather than just the one tapped, which also switches off the previous choice.
// After chooseQuality("best"), for example, only "Best quality" is filled among the speeds and the
// line says it takes longer. Colours are read from the current theme on each call.
void FixVideoSheet::restyle()
{
    const ThemeColors& c = AppTheme::current().colors;
    const QString on = QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 14px;"
                                      " padding: 5px 12px; }")
                           .arg(c.primary.name(), c.onPrimary.name());
    const QString off = QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 14px;"
                                       " padding: 5px 12px; }")
                            .arg(c.outline.name());
    for (auto& [cap, chip] : heightChips_)
        chip->setStyleSheet(cap == maxHeight_ ? on : off);
    for (auto& [word, chip] : speedChips_)
        chip->setStyleSheet(word == quality_ ? on : off);
    speedLine_->setText(speedLine(quality_));
}

QCoro::Task<std::optional<VideoFixOptions>> FixVideoSheet::ask(QWidget* context)
{
    auto* sheet = new FixVideoSheet(context);
    QPointer<FixVideoSheet> guard(sheet);
    // Lives in the coroutine's frame, so it keeps the answer after the sheet is gone. The handler
    // is connected before the sheet runs so that no ending is missed.
    std::optional<VideoFixOptions> answer;
    // The answer is taken as the sheet finishes, before it deletes itself.
    QObject::connect(sheet, &BottomSheet::finished, sheet, [sheet, &answer](int) { answer = sheet->answer_; });
    auto running = BottomSheet::run(sheet);
    co_await running;
    co_return answer;
}

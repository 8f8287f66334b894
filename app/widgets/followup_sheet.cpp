/*
 * Runs a bottom sheet that edits an outcome, a note and an optional next time, then sends them
 * through AuthService. The constructor fills the fields from the last follow-up and builds the
 * widgets. Handlers change the fields and then call showState, which redraws the controls from
 * them. The saving_ flag locks the sheet while a request is in flight. A stored follow-up finishes
 * the sheet with 1, which open turns into true, while a failure unlocks it and shows the error.
 */
#include "app/widgets/followup_sheet.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/date_pick_dialog.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/time_pick_dialog.h"
#include "app/widgets/themed_style.h"

namespace {
// One clock shared by the whole process. While the function is empty, followupNow reads the system
// time.
std::function<QDateTime()>& followupClock()
{
    static std::function<QDateTime()> now;
    return now;
}

QDateTime followupNow()
{
    return followupClock() ? followupClock()() : QDateTime::currentDateTime();
}

QLabel* followupSection(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    ThemedStyle::set(label, QStringLiteral("color: #455a64; font-weight: 600; font-size: 13px; margin-top: 6px;"));
    return label;
}
} // namespace

const std::vector<FollowupSheet::Outcome>& FollowupSheet::outcomes()
{
    // Static storage keeps the pointers handed out by outcomeOf valid for as long as the program
    // runs.
    static const std::vector<Outcome> table = {
        {"interested", "Interested", "Interested", QColor(0x2e, 0x7d, 0x32), "thumb_up"},
        {"callback", "Callback", "Callback", QColor(0x15, 0x65, 0xc0), "phone_callback"},
        {"no_answer", "No Answer", "No answer", QColor(0xef, 0x6c, 0x00), "phone_missed"},
        {"busy", "Busy", "Busy", QColor(0xff, 0x8f, 0x00), "schedule"},
        {"not_interested", "Not Interested", "Not interested", QColor(0xc6, 0x28, 0x28), "thumb_down"},
        {"converted", "Converted", "Converted", QColor(0x6a, 0x1b, 0x9a), "check_circle"},
        {"other", "Other", "Noted", QColor(0x61, 0x61, 0x61), "more_horiz"},
    };
    return table;
}

const FollowupSheet::Outcome* FollowupSheet::outcomeOf(const QString& code)
{
    for (const Outcome& o : outcomes())
        if (code == QLatin1String(o.code))
            return &o;
    return nullptr;
}

QString FollowupSheet::deskLabel(const QString& code)
{
    const Outcome* o = outcomeOf(code);
    return o ? QString::fromUtf8(o->deskLabel) : QStringLiteral("Noted");
}

void FollowupSheet::setClockForTesting(std::function<QDateTime()> now)
{
    followupClock() = std::move(now);
}

QString FollowupSheet::formatNextAt(const QDateTime& local)
{
    // Day and month are not padded but hours and minutes are: 5 March 2025 at 14:07 gives
    // "5/3/2025  14:07".
    const QDate d = local.date();
    return QStringLiteral("%1/%2/%3  %4").arg(d.day()).arg(d.month()).arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

FollowupSheet::FollowupSheet(QWidget* context, const Inputs& inputs)
    : BottomSheet(context, Heights{0.62, 0.4, 0.95}), userId_(inputs.userId), name_(inputs.name)
{
    setObjectName(QStringLiteral("followupSheet"));
    // A code outside the table has no chip, so taking it over would let it be saved again without
    // the user seeing it.
    if (outcomeOf(inputs.lastOutcome))
        outcome_ = inputs.lastOutcome;
    // A missing, empty or unreadable time leaves nextAt_ unset. A readable one is turned into
    // local time, because the button text and the pickers work with local dates and hours.
    if (inputs.nextFollowupAt && !inputs.nextFollowupAt->isEmpty()) {
        const QDateTime parsed = QDateTime::fromString(*inputs.nextFollowupAt, Qt::ISODateWithMs);
        if (parsed.isValid())
            nextAt_ = parsed.toLocalTime();
    }

    auto* head = new QHBoxLayout();
    auto* noteIcon = new QLabel(QStringLiteral("\u270E"), card());
    ThemedStyle::set(noteIcon, QStringLiteral("font-size: 18px; color: #1565c0;"));
    head->addWidget(noteIcon);
    title_ = new QLabel(card());
    title_->setObjectName(QStringLiteral("followupTitle"));
    ThemedStyle::set(title_, QStringLiteral("font-size: 17px; font-weight: bold; color: #212121;"));
    // The title is cut to 420 pixels so that a long name cannot stretch the sheet; the tooltip
    // keeps the full text.
    title_->setText(title_->fontMetrics().elidedText(title(), Qt::ElideRight, 420));
    title_->setToolTip(title());
    head->addWidget(title_, 1);
    close_ = new QToolButton(card());
    close_->setObjectName(QStringLiteral("followupClose"));
    close_->setText(QStringLiteral("\u2715"));
    close_->setAutoRaise(true);
    // Any result other than 1 makes open return false, so closing here counts as not saved.
    connect(close_, &QToolButton::clicked, this, [this] { finish(-1); });
    head->addWidget(close_);
    body()->addLayout(head);

    body()->addWidget(followupSection(QStringLiteral("Outcome"), card()));
    auto* chipHost = new QWidget(card());
    auto* flow = new FlowLayout(chipHost, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Outcome& o : outcomes()) {
        auto* chip = new QPushButton(QString::fromUtf8(o.label), chipHost);
        chip->setObjectName(QStringLiteral("followupChip_%1").arg(QLatin1String(o.code)));
        // This property is the link from a button back to its outcome; chip() and showState() both
        // look it up.
        chip->setProperty("code", QLatin1String(o.code));
        chip->setCursor(Qt::PointingHandCursor);
        const QString code = QLatin1String(o.code);
        connect(chip, &QPushButton::clicked, this, [this, code] { chooseOutcome(code); });
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
    body()->addWidget(chipHost);

    body()->addWidget(followupSection(QStringLiteral("Note"), card()));
    note_ = new QPlainTextEdit(inputs.lastNote, card());
    note_->setObjectName(QStringLiteral("followupNote"));
    note_->setPlaceholderText(QStringLiteral("What did the user say? Any commitments?"));
    // The field holds between two and four lines of text plus 16 pixels. With a line spacing of 18
    // that is 52 to 88 pixels.
    const int line = note_->fontMetrics().lineSpacing();
    note_->setMinimumHeight(2 * line + 16);
    note_->setMaximumHeight(4 * line + 16);
    body()->addWidget(note_);

    body()->addWidget(followupSection(QStringLiteral("Next Follow-up (optional)"), card()));
    auto* nextRow = new QHBoxLayout();
    nextAtButton_ = new QPushButton(card());
    nextAtButton_->setObjectName(QStringLiteral("followupNextAt"));
    ThemedStyle::set(nextAtButton_, QStringLiteral("QPushButton { border: 1px solid #90a4ae; border-radius: 6px; padding: 6px 12px; }"));
    connect(nextAtButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(pickNextAt()); });
    nextRow->addWidget(nextAtButton_);
    clear_ = new QToolButton(card());
    clear_->setObjectName(QStringLiteral("followupClearNextAt"));
    clear_->setText(QStringLiteral("\u2715"));
    clear_->setToolTip(QStringLiteral("Clear"));
    connect(clear_, &QToolButton::clicked, this, &FollowupSheet::clearNextAt);
    nextRow->addWidget(clear_);
    nextRow->addStretch(1);
    body()->addLayout(nextRow);

    errorBox_ = new QLabel(card());
    errorBox_->setObjectName(QStringLiteral("followupError"));
    errorBox_->setWordWrap(true);
    ThemedStyle::set(errorBox_, QStringLiteral("background: #ffebee; border: 1px solid #e53935; border-radius: 6px; "
                                            "color: #c62828; padding: 8px;"));
    body()->addWidget(errorBox_);

    saveButton_ = new QPushButton(card());
    saveButton_->setObjectName(QStringLiteral("followupSave"));
    saveButton_->setMinimumHeight(40);
    ThemedStyle::set(saveButton_, QStringLiteral("QPushButton { background: #1565c0; color: white; border-radius: 8px; "
                                              "font-weight: bold; } QPushButton:disabled { background: #90a4ae; }"));
    connect(saveButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(save()); });
    body()->addWidget(saveButton_);
    body()->addStretch(1);
    // Must come after the last widget is created, since it touches the chips, fields and buttons
    // built above.
    showState();
}

QString FollowupSheet::title() const
{
    return QStringLiteral("Follow-up · %1").arg(name_.isEmpty() ? QStringLiteral("User") : name_);
}

QPushButton* FollowupSheet::chip(const QString& code) const
{
    for (QPushButton* c : chips_)
        if (c->property("code").toString() == code)
            return c;
    return nullptr;
}

// Together with the check in the constructor, this keeps outcome_ either empty or a code from the
// table. Choices are ignored during a save, so the sheet keeps showing what was sent.
void FollowupSheet::chooseOutcome(const QString& code)
{
    if (saving_ || !outcomeOf(code))
        return;
    outcome_ = outcome_ == code ? QString() : code;
    showState();
}

void FollowupSheet::clearNextAt()
{
    if (saving_)
        return;
    nextAt_.reset();
    showState();
}

// Brings the controls in line with the fields. Call it after changing outcome_, nextAt_, saving_
// or error_, as nothing else refreshes the view.
void FollowupSheet::showState()
{
    for (QPushButton* c : chips_) {
        const Outcome* o = outcomeOf(c->property("code").toString());
        const bool chosen = o && outcome_ == QLatin1String(o->code);
        const QString tint = o->colour.name();
        // %4 appears twice in the chosen style, so the one tint argument colours both the text and
        // the border.
        ThemedStyle::set(c, chosen ? QStringLiteral("QPushButton { background: rgba(%1,%2,%3,0.14); color: %4; border: 1.5px solid %4; "
                                                 "border-radius: 14px; padding: 5px 12px; font-weight: bold; }")
                                      .arg(o->colour.red()).arg(o->colour.green()).arg(o->colour.blue()).arg(tint)
                                : QStringLiteral("QPushButton { background: #f5f5f5; color: #424242; border: 1px solid #cfd8dc; "
                                                 "border-radius: 14px; padding: 5px 12px; }"));
        // The icon follows the chip's ink: the outcome's colour when chosen, neutral otherwise.
        c->setIcon(MaterialIcon::inkIcon(QLatin1String(o->icon), chosen ? o->colour : QColor(0x42, 0x42, 0x42)));
        c->setEnabled(!saving_);
    }
    note_->setReadOnly(saving_);
    note_->setEnabled(!saving_);
    close_->setEnabled(!saving_);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut on the
    // button.
    nextAtButton_->setText(QStringLiteral("\U0001F4C5  ") + (nextAt_ ? formatNextAt(*nextAt_) : QStringLiteral("Pick date && time")));
    nextAtButton_->setEnabled(!saving_);
    clear_->setVisible(nextAt_.has_value());
    clear_->setEnabled(!saving_);
    errorBox_->setVisible(!error_.isEmpty());
    errorBox_->setText(QStringLiteral("\u26A0  ") + error_);
    saveButton_->setEnabled(!saving_);
    saveButton_->setText(saving_ ? QStringLiteral("Saving...") : QStringLiteral("\u2714  Save Follow-up"));
}

// Asks for a day and then a time, and stores them only when both were given. Cancelling either
// dialog leaves the earlier nextAt_ untouched.
QCoro::Task<void> FollowupSheet::pickNextAt()
{
    if (saving_)
        co_return;
    // The sheet can be destroyed while a dialog is open. The guarded pointer is tested after each
    // wait, before any member is used again.
    QPointer<FollowupSheet> self = this;
    const QDateTime now = followupNow();
    // Without an earlier choice the proposal is 24 hours from now.
    const QDateTime proposed = nextAt_.value_or(now.addSecs(24 * 3600));
    // A proposal in the past would fall before the picker's first day, so the day moves to today
    // while the proposed hour is kept. If now is 10 May and nextAt_ is 3 May 09:30, the day picker
    // opens on 10 May and the time picker on 09:30.
    const QDate initial = proposed < now ? now.date() : proposed.date();
    auto pickingDay = DatePickDialog::pick(window(), initial, now.date(), now.date().addDays(730));
    const std::optional<QDate> day = co_await pickingDay;
    if (!self || !day)
        co_return;
    auto pickingTime = TimePickDialog::pick(window(), QTime(proposed.time().hour(), proposed.time().minute()));
    const std::optional<QTime> time = co_await pickingTime;
    if (!self || !time)
        co_return;
    nextAt_ = QDateTime(*day, QTime(time->hour(), time->minute(), 0));
    showState();
}

// Validates, locks the sheet, sends, and then either closes it or unlocks it with an error. What
// the user entered stays in place after a failure, so saving can be tried again.
QCoro::Task<void> FollowupSheet::save()
{
    if (saving_)
        co_return;
    const QString note = note_->toPlainText().trimmed();
    // The note is trimmed first, so one made of spaces counts as empty. A next time alone is not
    // enough to save.
    if (note.isEmpty() && outcome_.isEmpty()) {
        error_ = QStringLiteral("Add a note or pick an outcome");
        showState();
        co_return;
    }
    QPointer<FollowupSheet> self = this;
    // Set before the wait, so a second call during the request returns at the top instead of
    // sending the follow-up twice.
    saving_ = true;
    error_.clear();
    showState();
    nlohmann::ordered_json reply;
    QString failure;
    bool failed = false;
    try {
        auto sending = AuthService::instance().addFollowup(nextAt_, note, outcome_, userId_);
        reply = co_await sending;
    } catch (...) {
        // The error is only recorded here, because the sheet may be gone by now and its members
        // must not be touched before the check on self.
        failed = true;
        failure = AdminReply::failureText(std::current_exception());
    }
    if (!self)
        co_return;
    // saving_ stays true on success, which keeps the controls locked while the sheet closes.
    if (!failed && AdminReply::ok(reply)) {
        finish(1);
        co_return;
    }
    saving_ = false;
    // A thrown error brings its own text. A reply that is not ok is passed to AdminReply::message
    // with "Failed to save" as the fallback text.
    error_ = failed ? failure : AdminReply::message(reply, QStringLiteral("Failed to save"));
    showState();
}

QCoro::Task<bool> FollowupSheet::open(QWidget* context, const Inputs& inputs)
{
    auto* sheet = new FollowupSheet(context, inputs);
    auto shown = BottomSheet::run(sheet);
    const int result = co_await shown;
    co_return result == 1;
}

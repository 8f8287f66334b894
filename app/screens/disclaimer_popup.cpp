/*
 * Shows the terms of use as a modal card over a dimmed window and waits until the user agrees.
 * showDisclaimerPopup() puts up the barrier and the dialog, then sleeps on the dialog's finished
 * signal. The chips call selectLanguage(), which rewrites the title, paragraphs and button in
 * place. The button starts agree(), which stores the answer, reads it back and accepts the dialog
 * only if it was kept; that emits finished and wakes the popup coroutine, which removes both
 * widgets. Until then both follow the window through event filters.
 */
#include "app/screens/disclaimer_popup.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/data/disclaimer_languages.h"
#include "app/services/app_error_hooks.h"
#include "app/services/settings_service.h"
#include "app/widgets/desktop_scroll_wrapper.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"

namespace {

constexpr int kDisclaimerMaxWidth = 550;
constexpr int kDisclaimerChipRow = 32;

QString disclaimerText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A button label shown as written ("&" is not a shortcut marker).
QString disclaimerButtonText(const char* utf8)
{
    return QString::fromUtf8(utf8).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* disclaimerLabel(QWidget* parent, int pixelSize, bool semibold)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    if (semibold)
        f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

// The card of the terms. It cannot be dismissed: reject() (Escape, the window's close
// request) is ignored, and only the button accepts it.
class DisclaimerDialog : public QDialog {
public:
    explicit DisclaimerDialog(QWidget* window);
    void reject() override {}

    // Places the card in the middle of `window`: at most 550 wide, 3/4 of its height;
    // again whenever the window is resized or moved, so it stays in the middle.
    void placeOver(QWidget* window);
    void selectLanguage(int index);

protected:
    // Only watches: the event is passed on to the base class, so the window still handles its own
    // resize or move.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            place();
        return QDialog::eventFilter(watched, event);
    }

private:
    void place();
    // Becomes null by itself when the window is destroyed, which place() and eventFilter() test
    // for.
    QPointer<QWidget> window_;
    QWidget* buildChipRow();
    QWidget* buildTextArea();
    // `self` is a parameter so that the guarded pointer lives in the coroutine's frame and can
    // still be tested after the dialog is gone.
    QCoro::Task<void> agree(QPointer<DisclaimerDialog> self);

    // In the order of kDisclaimerLanguages, so a chip's position is its language index.
    QList<QPushButton*> chips_;
    QLabel* title_ = nullptr;
    // selectLanguage() fills these by position, so buildTextArea() has to append them in exactly
    // this order.
    QList<QLabel*> paragraphs_; // first, second, lead, items..., third, agreement
    QScrollArea* textArea_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* failure_ = nullptr;
    int selected_ = 0;
};

// Builds the card from top to bottom. The text area takes the spare height, and the failure line
// stays hidden until a save fails.
DisclaimerDialog::DisclaimerDialog(QWidget* window) : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("disclaimerDialog"));
    setWindowTitle(QStringLiteral("Terms of Use"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#disclaimerDialog { border-radius: 16px; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 16);
    v->setSpacing(12);

    auto* icon = new QLabel(this);
    icon->setPixmap(PaintedIcons::document(36, DialogStyle::primary(this)));
    icon->setAlignment(Qt::AlignCenter);
    title_ = disclaimerLabel(this, 18, true);
    title_->setObjectName(QStringLiteral("disclaimerTitle"));
    title_->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    v->addWidget(title_);
    v->addWidget(buildChipRow());
    v->addWidget(buildTextArea(), 1);

    failure_ = disclaimerLabel(this, 12, false);
    failure_->setObjectName(QStringLiteral("disclaimerFailure"));
    failure_->setStyleSheet(QStringLiteral("color: %1;").arg(DialogStyle::error(this).name()));
    failure_->hide();
    v->addWidget(failure_);

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("disclaimerAgree"));
    button_->setMinimumHeight(44);
    // A button in a dialog is auto-default unless told otherwise, which lets Enter press it. With
    // this off, Enter does not accept the terms; the chips do the same.
    button_->setAutoDefault(false);
    DialogStyle::makeFilled(button_);
    connect(button_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(agree(this)); });
    v->addWidget(button_);

    // Has to come last: it writes into the title, paragraphs, button, chips and scroll bar made
    // above.
    selectLanguage(0);
}

// One chip per language in a strip as high as a chip. Its scroll bars are off because a bar would
// cover part of that height; the strip is handed to DesktopScrollWrapper instead.
QWidget* DisclaimerDialog::buildChipRow()
{
    auto* strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("disclaimerLanguages"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(kDisclaimerChipRow);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    for (int i = 0; i < int(kDisclaimerLanguages.size()); ++i) {
        auto* chip = new QPushButton(disclaimerButtonText(kDisclaimerLanguages[size_t(i)].name), row);
        chip->setObjectName(QStringLiteral("disclaimerChip_") + QString::fromLatin1(kDisclaimerLanguages[size_t(i)].code));
        chip->setFixedHeight(kDisclaimerChipRow);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAutoDefault(false);
        // The index is captured by value, so each chip keeps its own language after the loop has
        // moved on.
        connect(chip, &QPushButton::clicked, this, [this, i] { selectLanguage(i); });
        chips_.push_back(chip);
        h->addWidget(chip);
    }
    h->addStretch(1);
    strip->setWidget(row);
    return new DesktopScrollWrapper(strip, this);
}

// Creates the labels empty; selectLanguage() supplies the words. Three paragraphs, four bulleted
// items and two closing paragraphs make the nine entries of paragraphs_.
QWidget* DisclaimerDialog::buildTextArea()
{
    textArea_ = new QScrollArea(this);
    textArea_->setObjectName(QStringLiteral("disclaimerText"));
    textArea_->setFrameShape(QFrame::NoFrame);
    textArea_->setWidgetResizable(true);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 6, 0);
    v->setSpacing(10);
    const auto addParagraph = [&](bool semibold) {
        QLabel* label = disclaimerLabel(page, 13, semibold);
        paragraphs_.push_back(label);
        v->addWidget(label);
    };
    addParagraph(false);
    addParagraph(false);
    addParagraph(true);
    for (int i = 0; i < 4; ++i) {
        auto* item = new QWidget(page);
        auto* h = new QHBoxLayout(item);
        h->setContentsMargins(8, 0, 0, 0);
        auto* bullet = new QLabel(QStringLiteral("●"), item);
        QFont bf = bullet->font();
        bf.setPixelSize(7);
        bullet->setFont(bf);
        // Aligned to the top so that the bullet stays beside the first line when the item wraps.
        h->addWidget(bullet, 0, Qt::AlignTop);
        QLabel* text = disclaimerLabel(item, 13, false);
        paragraphs_.push_back(text);
        h->addWidget(text, 1);
        v->addWidget(item);
    }
    addParagraph(false);
    addParagraph(true);
    v->addStretch(1);
    textArea_->setWidget(page);
    return textArea_;
}

// `index` is not checked here and must lie within kDisclaimerLanguages. The callers pass 0 or the
// index a chip was built with.
void DisclaimerDialog::selectLanguage(int index)
{
    selected_ = index;
    const DisclaimerLanguage& lang = kDisclaimerLanguages[size_t(index)];
    title_->setText(disclaimerText(lang.title));
    // Matches paragraphs_ entry by entry: 0 to 2 are the opening lines, 3 to 6 the items, 7 and 8
    // the closing ones. A paragraph added to buildTextArea() needs its text here too, or the loop
    // below would read past the ninth.
    const std::array<const char*, 9> texts{lang.firstParagraph, lang.secondParagraph, lang.leadLine,
                                           lang.items[0],       lang.items[1],        lang.items[2],
                                           lang.items[3],       lang.thirdParagraph,  lang.agreementLine};
    for (int i = 0; i < paragraphs_.size(); ++i)
        paragraphs_[i]->setText(disclaimerText(texts[size_t(i)]));
    button_->setText(disclaimerButtonText(lang.button));
    const QColor primary = DialogStyle::primary(this);
    const QColor neutral = AppTheme::current().colors.surfaceContainerHigh;
    for (int i = 0; i < chips_.size(); ++i) {
        const bool on = i == index;
        // The background is written with its alpha, so a translucent theme colour stays
        // translucent; the text colour is written without.
        chips_[i]->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                                " border-radius: 16px; padding: 0 14px; font-weight: %3; }")
                                     .arg((on ? primary : neutral).name(QColor::HexArgb),
                                          (on ? DialogStyle::onPrimary(this) : palette().color(QPalette::WindowText)).name(),
                                          on ? QStringLiteral("600") : QStringLiteral("400")));
    }
    textArea_->verticalScrollBar()->setValue(0); // a new language starts at its top
}

// Moves the event filter from the former window to the new one, so the card follows one window at
// a time. With null it only stops following.
void DisclaimerDialog::placeOver(QWidget* window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window)
        window->installEventFilter(this);
    place();
}

// Sizes the card, then centres it. A window of 1000 x 800 gives a width of min(550, 968) = 550 and
// a height of at most 600. In a window of 300 x 300 the minimums win over the fractions: 268
// becomes 280 and 225 becomes 240.
void DisclaimerDialog::place()
{
    QWidget* window = window_;
    if (!window)
        return;
    const int width = qMin(kDisclaimerMaxWidth, qMax(280, window->width() - 32));
    // The 200 on top of the size hint leaves room for the scrolling text, up to three quarters of
    // the window.
    const int height = qMin(sizeHint().height() + 200, window->height() * 3 / 4);
    resize(width, qMax(240, height));
    // The dialog is a window of its own and move() takes screen coordinates for it, hence the
    // mapping to global.
    const QPoint centre = window->mapToGlobal(window->rect().center());
    move(centre.x() - this->width() / 2, centre.y() - this->height() / 2);
}

// Runs from the click until the answer is stored or refused. The button is disabled meanwhile, so
// a second click cannot start a second save.
QCoro::Task<void> DisclaimerDialog::agree(QPointer<DisclaimerDialog> self)
{
    self->button_->setEnabled(false);
    self->failure_->hide();
    bool stored = false;
    try {
        co_await SettingsService::setDisclaimerAccepted();
        stored = co_await SettingsService::isDisclaimerAccepted(); // the write itself reports no failure
    } catch (...) {
        // An exception from the write or from the read back counts as not stored and leads to the
        // same message.
        stored = false;
    }
    // The dialog can be destroyed while the settings are written, so no member may be touched
    // before this test.
    if (!self)
        co_return;
    if (stored) {
        self->accept();
        co_return;
    }
    self->button_->setEnabled(true);
    self->failure_->setText(QStringLiteral("Could not save your answer. Please try again."));
    self->failure_->show();
}

// The dimmed layer over the window while the card is open; it takes every click and
// keeps covering the window when it is resized.
class DisclaimerBarrier : public QWidget {
public:
    explicit DisclaimerBarrier(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("disclaimerBarrier"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 138);"));
        // The barrier is in no layout, so it takes its size from the window here and again in
        // eventFilter(). Moves need no handling, since a child moves with its window.
        setGeometry(window->rect());
        window->installEventFilter(this);
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
};

} // namespace

// Completes at once, showing nothing, when `context` is null.
QCoro::Task<void> showDisclaimerPopup(QWidget* context)
{
    if (!context)
        co_return;
    QWidget* window = context->window();
    // Both widgets are children of the window and would be deleted with it during the wait, so
    // they are held by guarded pointers.
    QPointer<QWidget> barrier = new DisclaimerBarrier(window);
    QPointer<DisclaimerDialog> dialog = new DisclaimerDialog(window);
    dialog->placeOver(window);
    // open() returns at once instead of running an event loop of its own as exec() does; the wait
    // is the co_await below.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // deleteLater() leaves the deletion to the event loop, so the dialog outlives the signal
    // emission and the agree() call that led here.
    if (dialog)
        dialog->deleteLater();
    if (barrier)
        barrier->deleteLater();
}

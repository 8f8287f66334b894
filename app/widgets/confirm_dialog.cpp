#include "app/widgets/confirm_dialog.h"

#include "app/config/app_theme.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/themed_style.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// Fills the confirming button (and inks the icon) in the tone, again after a change of
// the theme while the question stands.
void paintConfirmTone(QMessageBox* box, QPushButton* yes, ConfirmDialog::Tone tone, const QString& iconName)
{
    if (tone == ConfirmDialog::Tone::danger)
        yes->setProperty("variant", "danger");
    if (tone == ConfirmDialog::Tone::dangerText)
        yes->setProperty("variant", "dangerText");
    if (tone != ConfirmDialog::Tone::caution && tone != ConfirmDialog::Tone::approve)
        return;
    ThemedStyle::follow(yes, [box, yes, tone, iconName] {
        const ThemeColors& c = AppTheme::current().colors;
        const ConfirmDialog::ToneColors t = ConfirmDialog::colorsOf(tone, c);
        yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }"
                                          "QPushButton:hover { background: %3; }")
                               .arg(t.fill.name(), t.ink.name(), t.fill.lighter(c.dark ? 108 : 112).name()));
        if (!iconName.isEmpty())
            box->setIconPixmap(MaterialIcon::icon(iconName, 40, t.fill).pixmap(40, 40));
    });
}

} // namespace

// In light the fill is dark enough for white words (orange at tone 45 reads at 5.3:1,
// the theme's green at tone 40 near 6:1); in dark it is a light tone under dark words,
// as the dark theme fills its red.
ConfirmDialog::ToneColors ConfirmDialog::colorsOf(Tone tone, const ThemeColors& c)
{
    const QColor orangeHue(0xEF, 0x6C, 0x00);
    const QColor greenHue(0x2E, 0x7D, 0x32);
    if (tone == Tone::caution)
        return {AppTheme::tone(orangeHue, 80, c.dark ? 80 : 45), c.dark ? AppTheme::tone(orangeHue, 40, 20) : QColor(Qt::white)};
    if (tone == Tone::danger)
        return {c.error, c.onError};
    if (tone == Tone::dangerText)
        return {QColor(Qt::transparent), c.error};
    if (tone == Tone::approve)
        return {c.success, c.dark ? AppTheme::tone(greenHue, 40, 20) : QColor(Qt::white)};
    return {c.primary, c.onPrimary};
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget* parent, QString title, QString text, QString cancelText,
                                     QString confirmText, bool destructive)
{
    auto asking = ask(parent, std::move(title), std::move(text), std::move(cancelText), std::move(confirmText),
                      destructive ? Tone::danger : Tone::plain);
    co_return co_await asking;
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget* parent, QString title, QString text, QString cancelText,
                                     QString confirmText, Tone tone, QString iconName)
{
    // Its own window, so a caller that goes away meanwhile cannot delete it under the
    // wait; deleted only after its end was awaited.
    auto box = std::make_unique<QMessageBox>();
    if (parent)
        box->setStyleSheet(parent->window()->styleSheet());
    box->setObjectName(QStringLiteral("confirmDialog"));
    box->setWindowTitle(title);
    box->setText(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
    box->setInformativeText(text);
    box->addButton(cancelText, QMessageBox::RejectRole)->setProperty("variant", "text");
    QPushButton* yes = box->addButton(confirmText, QMessageBox::AcceptRole);
    paintConfirmTone(box.get(), yes, tone, iconName);
    box->setWindowModality(Qt::ApplicationModal);
    // A window of its own lands where the window system puts it (the screen's centre):
    // place it over the middle of the caller's window.
    QPointer<QWidget> over(parent ? parent->window() : nullptr);
    if (over) {
        box->adjustSize();
        box->move(over->geometry().center() - QPoint(box->width() / 2, box->height() / 2));
    }
    // show(), not open(): open() makes the box window-modal, and a box without a parent
    // window then holds nothing, so the screen behind it (and its navigation) kept taking
    // clicks while the question stood.
    box->show();
    if (over)
        box->move(over->geometry().center() - QPoint(box->width() / 2, box->height() / 2));
    co_await qCoro(box.get(), &QDialog::finished);
    co_return box->clickedButton() == yes;
}

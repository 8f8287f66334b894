#include "app/screens/export_settings_screen.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/screens/hardware_settings_screen.h"
#include "app/screens/navigator.h"
#include "app/services/app_error_hooks.h"
#include "app/services/settings_service.h"
#include "app/widgets/notice.h"

ExportSettingsScreen::ExportSettingsScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("Export Settings"), QStringLiteral("exportSettingsScreen"), 660, parent)
{
    auto* hardware = new QPushButton(QStringLiteral("▣  Hardware & Performance  ›"));
    hardware->setObjectName(QStringLiteral("hardwareLink"));
    connect(hardware, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->push(new HardwareSettingsScreen);
    });
    column()->addWidget(SettingsPage::card(QStringLiteral("Hardware"),
                                           QStringLiteral("Graphics card, decoder, encoder & tuning"), hardware));
    auto* reset = new QPushButton(QStringLiteral("Reset export settings"));
    reset->setObjectName(QStringLiteral("resetExportSettings"));
    connect(reset, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(resetExportSettings()); });
    column()->addWidget(SettingsPage::card(QStringLiteral("Reset"),
                                           QStringLiteral("Puts quality, frame rate, decoder and encoder back to "
                                                          "their defaults."),
                                           reset));
    setLoading(false);
}

QCoro::Task<void> ExportSettingsScreen::resetExportSettings()
{
    QPointer<ExportSettingsScreen> self(this);
    const bool agreed = confirmResetOverride
        ? confirmResetOverride()
        : QMessageBox::question(this, QStringLiteral("Reset export settings"),
                                QStringLiteral("Reset every export setting to its default?"))
            == QMessageBox::Yes;
    if (!agreed)
        co_return;
    co_await SettingsService::resetExportSettings();
    if (self && Navigator::isShown(self))
        Notice::show(self, QStringLiteral("Export settings reset"), 2000);
}

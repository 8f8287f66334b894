/*
 * Shows the appearance mode as a three-way choice and keeps it in step with the app-wide
 * LiveAppearance. A tap goes out through setMode, and the changed signal brings the mode back into
 * the control, so a mode set elsewhere shows here too.
 */
#include "app/widgets/desk/live_appearance_section.h"

#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/services/app_error_hooks.h"
#include "app/services/live_appearance.h"
#include "app/widgets/desk/zq_segmented.h"

LiveAppearanceSection::LiveAppearanceSection(QWidget* parent)
    : ZqSection(QStringLiteral("Appearance"), parent)
{
    LiveAppearance& appearance = LiveAppearance::instance();
    choice_ = new ZqSegmented({{int(ThemeMode::light), QStringLiteral("Light")},
                               {int(ThemeMode::dark), QStringLiteral("Dark")},
                               {int(ThemeMode::system), QStringLiteral("System")}},
                              int(appearance.value()), this);
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 6, 0, 6);
    column->addWidget(choice_);
    addChild(holder);
    // The tapped value is the ThemeMode given to that segment as an int, hence the cast back.
    connect(choice_, &ZqSegmented::tapped, this, [](const QVariant& v) {
        // Stored in the background; setMode logs a failed write itself.
        AppErrorHooks::runGuarded(LiveAppearance::instance().setMode(ThemeMode(v.toInt())));
    });
    connect(&appearance, &LiveAppearance::changed, this, [this](ThemeMode mode) {
        choice_->setValue(int(mode));
        // Repaints the whole window, not just this section.
        window()->update();
    });
}

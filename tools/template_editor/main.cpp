// The template editor in a window against the configured backend (TARNWICK_BACKEND_URL)
// with the session stored for this user. Without --record it designs a new server
// template (--user ID: a personal template of that user; --agency: an agency frame);
// with --record F.json it edits that server record as the catalogue lists it. Prints
// "saved" after a successful save and "cancelled" when the window is left.
#include <QApplication>
#include <QFile>
#include <QLabel>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdio>

#include "app/config/app_theme.h"
#include "app/models/json_read.h"
#include "app/widgets/navigator.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/services/auth_service.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: template_editor [--user ID | --agency] [--record F.json]\n");
    return 2;
}

std::optional<Json> readRecord(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "template_editor: %s: cannot open the file\n", qPrintable(path));
        return std::nullopt;
    }
    try {
        Json record = jsonread::parseDocument(f.readAll().toStdString());
        if (record.is_object())
            return record;
        std::fprintf(stderr, "template_editor: %s: expected a JSON map\n", qPrintable(path));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "template_editor: %s: not valid JSON: %s\n", qPrintable(path), e.what());
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const ThemeData theme = AppTheme::buildLight();
    AppTheme::setCurrent(theme);
    app.setPalette(theme.palette);
    app.setStyleSheet(theme.styleSheet);

    TemplateEditorArgs args;
    const QStringList list = app.arguments().mid(1);
    for (int i = 0; i < list.size(); ++i) {
        if (list[i] == QLatin1String("--user") && i + 1 < list.size()) {
            const auto id = jsonread::parseInt(list[++i]);
            if (!id)
                return usage();
            args.userId = *id;
        } else if (list[i] == QLatin1String("--agency")) {
            args.isAgencyFrame = true;
        } else if (list[i] == QLatin1String("--record") && i + 1 < list.size()) {
            const auto record = readRecord(list[++i]);
            if (!record)
                return 1;
            args.existingTemplate = std::make_shared<const Json>(*record);
        } else {
            return usage();
        }
    }
    if (args.userId && args.isAgencyFrame)
        return usage();

    // The stored session signs the save calls; without one the backend refuses them.
    auto restoring = AuthService::instance().init();
    const bool signedIn = QCoro::waitFor(std::move(restoring));
    if (!signedIn)
        std::fprintf(stderr, "template_editor: no stored session; saves will be refused\n");

    Navigator nav;
    nav.resize(1400, 860);
    nav.push(new QLabel(QStringLiteral("Template editor closed.")));
    auto* editor = new TemplateEditorScreen(std::move(args));
    QObject::connect(&nav, &Navigator::pageLeft, &app, [&app, editor](QWidget* page, const QVariant& result) {
        if (page != editor)
            return;
        std::printf("%s\n", result.toBool() ? "saved" : "cancelled");
        std::fflush(stdout);
        app.quit();
    });
    nav.push(editor);
    nav.setWindowTitle(QStringLiteral("Template editor"));
    nav.show();
    return app.exec();
}

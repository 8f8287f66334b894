/*
 * Sets up what an editor test needs: a fake backend, the client services pointed at it, and a
 * shown window whose navigator carries the editor. A test makes one EditorHarness, opens a
 * TemplateEditorScreen through it, then reads the editor's state or widgets. The harness changes
 * process-wide settings (environment overrides, service singletons, the canvas auto-start flag)
 * and puts them back in its destructor. Small helpers make PNG bytes, save screenshots and count
 * calls to the page canvas.
 */
#pragma once

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

#include "app/config/env.h"
#include "app/widgets/navigator.h"
#include "app/screens/template_editor_screen/page_canvas_link.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/template_catalogue.h"
#include "support/test_paths.h"
#include "support/event_wait.h"

namespace tpltest {

using Json = nlohmann::ordered_json;
using testsupport::run;

using testsupport::spin;
using testsupport::waitUntil;

// Saves a picture of the widget as <build>/screenshots/template_<name>.png.
inline bool saveShot(QWidget* w, const QString& name)
{
    return testsupport::saveShot(w, QStringLiteral("template_") + name);
}

// A PNG of one colour, as served by the backend.
inline std::string pngBytes(QColor colour, QSize size = {64, 48})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Counts what the editor sends to the page canvas.
struct CountingPage : PageCanvasLink {
    int syncs = 0;
    int texts = 0;
    int allTexts = 0;
    void syncElements(const TemplateEditorState&) override { ++syncs; }
    void sendTextElement(const TemplateEditorState&, const EditorElement&) override { ++texts; }
    void sendAllTexts(const TemplateEditorState&) override { ++allTexts; }
};

// A window with a navigator whose first page is a label, the backend and its catalogue
// on 127.0.0.1, and the client pointed at them.
class EditorHarness {
public:
    // `withPage`: editors start their web page canvas (else they run without one).
    explicit EditorHarness(bool withPage = false)
    {
        // The flag is static, so it has to be set before open() creates an editor.
        TemplateEditorScreen::setPageCanvasAutoStartForTesting(withPage);
        backend.start();
        // The base URL is read after start(), and the services are reset after the override is in
        // place, so nothing they kept from an earlier test is used with the new backend.
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        catalogue = std::make_unique<testsupport::TemplateCatalogue>(backend);
        window.resize(1280, 800);
        nav = new Navigator(&window);
        nav->resize(window.size());
        // The label stays beneath the editor, so a test can remove the editor and still have a
        // page.
        nav->push(new QLabel(QStringLiteral("list")));
        window.show();
    }
    ~EditorHarness()
    {
        // Runs before any member is destroyed; without it the flag and the overrides would leak
        // into the next test.
        TemplateEditorScreen::setPageCanvasAutoStartForTesting(false);
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Resizes the window and the navigator together, since no layout ties them. The returned
    // pointer dangles once the navigator drops the editor.
    TemplateEditorScreen* open(TemplateEditorArgs args, QSize size = {1280, 800})
    {
        window.resize(size);
        nav->resize(size);
        auto* editor = new TemplateEditorScreen(std::move(args));
        nav->push(editor);
        QCoreApplication::processEvents();
        return editor;
    }
    static TemplateEditorArgs existing(const Json& record, std::optional<qint64> userId = std::nullopt,
                                       bool agency = false)
    {
        TemplateEditorArgs a;
        a.existingTemplate = std::make_shared<const Json>(record);
        a.userId = userId;
        a.isAgencyFrame = agency;
        return a;
    }

    // Members are destroyed from the bottom up: the window first, then the catalogue, then the
    // backend it was built on, and the home last.
    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    std::unique_ptr<testsupport::TemplateCatalogue> catalogue;
    QWidget window;
    Navigator* nav = nullptr;
};

} // namespace tpltest

// The text editing views on sample data, until their hosts show them: the text panel
// (Latin, Arabic and Devanagari lines), the font picker, the text settings sheet and the
// script sheet.
//   text_panel_gallery            a window with one button per view
//   text_panel_gallery --shots D  each view drawn once into D/<name>.png, then exit
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>

#include "app/models/template_input.h"
#include "app/services/font_service.h"
#include "app/widgets/font_picker_sheet.h"
#include "app/widgets/script_sheet.h"
#include "app/widgets/text_animation_sheet.h"
#include "app/widgets/text_edit_panel.h"

namespace {

// Builds a new box on each call, so main can give the dense panel one of its own, apart from the
// box the other views share.
TemplateInput galleryBox()
{
    TemplateInput box;
    box.type = InputType::textInput;
    box.displayName = QStringLiteral("Headline");
    box.fontUserSet = true;
    box.fontFamily = QStringLiteral("Poppins");
    const char* lines[] = {"Flood waters recede in the valley", "السيول تنحسر في 12 قرية",
                           "बाढ़ का पानी घाटी में उतरा", "Live at 9 pm"};
    // The literals hold UTF-8 bytes, so they need fromUtf8 for the Arabic and Devanagari lines to
    // come out right.
    for (const char* l : lines) {
        TextDataItem item;
        item.text = QString::fromUtf8(l);
        box.textItems.push_back(item);
    }
    box.currentEditingText = QStringLiteral("Roads reopen tomorrow");
    return box;
}

// Saves a picture of one widget as a PNG named after the view. The folder must already exist,
// because saving does not create it.
void galleryShot(QWidget* w, const QString& dir, const QString& name)
{
    w->show();
    // No event loop is running in this mode, so pending layout and paint events are handled by
    // hand. Several passes are made because handling one event can post further ones.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const qsizetype shotsAt = args.indexOf(QStringLiteral("--shots"));
    // Each waitFor blocks until its task has finished, so the font loading is over before the
    // first view is built.
    QCoro::waitFor(FontService::init());
    QCoro::waitFor(FontService::loadCachedFonts());
    QCoro::waitFor(FontService::loadCustomFonts());
    TemplateInput box = galleryBox();
    TemplateInput denseBox = galleryBox();

    // The folder must follow the flag; "--shots" as the last argument opens the window instead.
    if (shotsAt >= 0 && shotsAt + 1 < args.size()) {
        const QString dir = args[shotsAt + 1];
        QDir().mkpath(dir);
        // The views live on the stack here, as each is needed just for its picture and is
        // destroyed when main returns.
        TextEditPanel panel(box, [] {}, TextEditPanelOptions{[] {}});
        panel.resize(480, 720);
        galleryShot(&panel, dir, QStringLiteral("text_panel"));
        TextEditPanel dense(denseBox, [] {}, TextEditPanelOptions{});
        dense.resize(760, 480);
        galleryShot(&dense, dir, QStringLiteral("text_panel_dense"));
        FontPickerSheet picker(QStringLiteral("Poppins"), std::nullopt);
        picker.toggleBestSection(0);
        picker.tabBar();
        galleryShot(&picker, dir, QStringLiteral("font_picker"));
        TextAnimationSheet sheet(box, box.animation, {}, {});
        galleryShot(&sheet, dir, QStringLiteral("text_settings"));
        ScriptSheet script(QStringLiteral("Good evening. Our top story tonight..."), true);
        galleryShot(&script, dir, QStringLiteral("script_sheet"));
        return 0;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Text panel gallery"));
    auto* column = new QVBoxLayout(&window);
    // Adds one button that runs the given function on each click. The captured references stay
    // valid because the clicks are handled inside exec, before main returns.
    auto add = [&](const QString& title, std::function<void()> open) {
        auto* b = new QPushButton(title, &window);
        QObject::connect(b, &QPushButton::clicked, &window, open);
        column->addWidget(b);
    };
    add(QStringLiteral("Text panel"), [&] {
        auto* panel = new TextEditPanel(box, [] {}, TextEditPanelOptions{[] {}});
        // The panel has no parent and must outlive the click handler, so it is created on the heap
        // and deletes itself when closed.
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->resize(480, 720);
        panel->show();
    });
    add(QStringLiteral("Font picker"), [&] {
        // The window is passed as a parameter and not captured. Captures belong to the lambda
        // object, which is gone once this statement ends, while parameters are copied into the
        // coroutine frame and stay valid after co_await.
        [](QWidget* w) -> QCoro::Task<void> {
            const auto pick = co_await showFontPickerSheet(w, QStringLiteral("Poppins"));
            std::printf("picked: %s\n", pick ? qPrintable(pick->family) : "nothing");
        }(&window);
    });
    add(QStringLiteral("Text settings"), [&] {
        auto* sheet = new TextAnimationSheet(box, box.animation, [](const AnimationConfig&) {}, [] {}, &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    add(QStringLiteral("Script sheet"), [&] {
        // The window is a parameter here for the same reason as in the font picker's coroutine. An
        // empty result prints as "(unchanged)".
        [](QWidget* w) -> QCoro::Task<void> {
            const auto script = co_await ScriptSheet::open(w, QStringLiteral("Good evening."), true);
            std::printf("script: %s\n", script ? qPrintable(*script) : "(unchanged)");
        }(&window);
    });
    window.show();
    return app.exec();
}

#pragma once
// The scene book the canvas tests edit: a preset-layout scene, a custom-rectangle scene
// with pads, a framed scene and a portrait scene, each small enough to read at a glance.

#include "app/models/live/live_scene.h"
#include "app/models/live/scene_book.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <QWidget>

#include <filesystem>
#include <ostream>

#include "support/test_paths.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace canvasfixtures {

// A picture of `w` under <build>/test-output/live_canvas.
inline void saveCanvasShot(QWidget& w, const char* name)
{
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    w.grab().save(QString::fromStdString((dir / name).string()));
}

inline SceneRect canvasRect(double x, double y, double w, double h)
{
    SceneRect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.userAdded = true;
    return r;
}

inline LiveText canvasText(const QString& id, double x, double y, double w = 0.3, double h = 0.1)
{
    LiveText text(id, {id}, QStringLiteral("none"));
    text.x = x;
    text.y = y;
    text.boxW = w;
    text.boxH = h;
    return text;
}

// Two boxes of the "dual" preset, a camera in the first.
inline LiveScene presetScene()
{
    LiveScene s(QStringLiteral("preset"), QStringLiteral("Preset"), SceneLayout::dual);
    s.windows[0] = LiveSource(LiveSourceType::camera);
    return s;
}

// Three free boxes (large, middle, small) inside pads, sources in the first two, and two texts.
inline LiveScene customScene()
{
    LiveScene s(QStringLiteral("custom"), QStringLiteral("Custom"));
    s.padL = 0.05;
    s.padR = 0.05;
    s.padT = 0.1;
    s.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.6, 0.6), canvasRect(0.5, 0.1, 0.4, 0.4),
                                           canvasRect(0.7, 0.7, 0.2, 0.2)};
    s.windows = {LiveSource(LiveSourceType::image, QStringLiteral("/pictures/desk.png")),
                 LiveSource(LiveSourceType::video, QStringLiteral("/clips/street.mp4")), std::nullopt};
    s.texts = {canvasText(QStringLiteral("t1"), 0.1, 0.8), canvasText(QStringLiteral("t2"), 0.6, 0.05)};
    return s;
}

inline LiveScene framedScene()
{
    LiveScene s(QStringLiteral("framed"), QStringLiteral("Framed"), SceneLayout::pip);
    s.framePath = QStringLiteral("/frames/studio.png");
    s.frameRect = std::vector<double>{0.1, 0.1, 0.8, 0.8};
    return s;
}

inline LiveScene portraitScene()
{
    LiveScene s(QStringLiteral("upright"), QStringLiteral("Upright"), SceneLayout::vdual);
    s.customRects = std::vector<SceneRect>{canvasRect(0.1, 0.1, 0.8, 0.4)};
    s.windows = {LiveSource(LiveSourceType::camera)};
    return s;
}

// A scene with nothing in it: no boxes, texts, tables or frame.
inline LiveScene blankScene(const QString& id)
{
    LiveScene s(id, id);
    s.customRects = std::vector<SceneRect>{};
    s.windows.clear();
    return s;
}

// A mouse event sent straight to `w` (no window system in between).
inline void sendMouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, w.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

// A wheel turn of `angleY` (120 a notch up); answers whether something took it.
inline bool sendWheel(QWidget& w, QPointF at, int angleY, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWheelEvent event(at, w.mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

inline SceneBook canvasBook()
{
    SceneBook book;
    book.landscape = LiveScenes({presetScene(), customScene(), framedScene()}, 0);
    book.portrait = LiveScenes({portraitScene()}, 0);
    return book;
}

} // namespace canvasfixtures

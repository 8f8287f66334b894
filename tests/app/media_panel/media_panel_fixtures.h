#pragma once
// What the media panel tests share: clips and pictures made at test time, a window
// holding a panel, and finders for the pages, sheets and dialogs the panel opens.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "../media_tools/media_tool_fixtures.h"
#include "app/models/template_input.h"
#include "app/widgets/video_edit_panel/video_edit_panel.h"
#include "support/event_wait.h"

namespace mediapanel {

// A 320 x 180 clip of `seconds` (any fraction) without sound.
inline bool silentClip(const QString& path, double seconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return mediatools::ffmpegRun({"-f", "lavfi", "-i",
                                  QStringLiteral("testsrc=size=320x180:rate=25:duration=%1").arg(seconds), "-c:v",
                                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
}

// A clip whose frames come at uneven times (the frame-rate scan flags it).
inline bool unevenClip(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return mediatools::ffmpegRun({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-vf",
                                  "settb=1/1000,setpts='(N+0.4*mod(N\\,2))/25/TB'", "-fps_mode", "passthrough",
                                  "-enc_time_base:v", "1/1000", "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
}

inline bool picture(const QString& path, const QColor& colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

inline TemplateInput box(InputType type, const QString& name, double w = 1920, double h = 1080)
{
    TemplateInput input;
    input.type = type;
    input.displayName = name;
    input.position = InputPosition{w, h, 0, 0};
    return input;
}

// A window of a phone-like size holding one widget.
struct Host {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    explicit Host(QWidget* content, QSize size = {520, 900})
    {
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        content->setParent(window.get());
        column->addWidget(content);
        window->resize(size);
        window->show();
        testsupport::waitUntil([this] { return window->isVisible(); }, 5000);
    }
};

// The visible top-level window of type T, or null.
template <typename T>
T* topLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// The visible child of type T under the window, or null.
template <typename T>
T* shown(QWidget* window)
{
    for (T* t : window->findChildren<T*>())
        if (t->isVisible())
            return t;
    return nullptr;
}

inline QWidget* topLevelNamed(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// A picture of the window with a dialog of its own drawn over it where it stands.
inline bool saveComposite(QWidget* window, QWidget* over, const QString& name)
{
    testsupport::settle();
    QImage base = window->grab().toImage();
    QPainter p(&base);
    p.drawImage(over->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), over->grab().toImage());
    p.end();
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    return base.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace mediapanel

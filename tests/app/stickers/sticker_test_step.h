#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <string>

#include "app/models/step_data.h"
#include "app/models/sticker_item.h"
#include "app/models/template_model.h"
#include "support/isolated_home.h"

// A step of a small 1280 x 720 template, without inputs.
inline StepData stickerTestStep()
{
    const Json body = {{"width", 1280}, {"height", 720}, {"input", Json::array()}};
    const Json source = {{"id", 1}, {"name", "T"}, {"json", body}};
    return StepData(source, TemplateModel::fromJson(source), QStringLiteral("1"));
}

// A text sticker whose picture is said to be at /p/<id>.png.
inline StickerItem stickerTestText(const QString& id, const QString& text)
{
    StickerItem s;
    s.id = id;
    s.text = text;
    s.pngPath = QStringLiteral("/p/") + id + QStringLiteral(".png");
    return s;
}

// A small picture of one colour with its name on it, written into the test home.
inline QString stickerTestPicture(const testsupport::IsolatedHome& home, const char* name, QColor colour)
{
    QImage img(200, 120, QImage::Format_ARGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, QString::fromLatin1(name));
    p.end();
    const QString path = home.path(std::string(name) + ".png");
    img.save(path);
    return path;
}

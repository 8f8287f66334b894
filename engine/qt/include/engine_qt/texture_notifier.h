#pragma once

#include <QObject>

namespace engine_qt {

// Announces new frames of native textures on the UI thread.
class TextureNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void frameAvailable(qint64 textureId);
    void textureRemoved(qint64 textureId);
};

} // namespace engine_qt

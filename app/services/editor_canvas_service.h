#pragma once
// The one client of the editor canvas channel's layer methods. The native canvas is a
// single resource of the process: "start" always takes it over, and only the bridge
// that started it last may stop it. Channel failures never reach the caller: layer
// calls complete as if they had succeeded, start gives none, videoTimeMs gives -1.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <cstdint>
#include <optional>

class EditorCanvasService {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/editor_canvas";

    // Owners are compared by address only.
    using Owner = const void*;

    static QCoro::Task<std::optional<qint64>> start(int width, int height, Owner owner);
    static QCoro::Task<void> stop(Owner owner);
    static QCoro::Task<void> setBackground(std::uint32_t argb);

    struct ImageLayer {
        QString id;
        QString path;
        int x = 0, y = 0, w = 0, h = 0, z = 0;
        QString fit = QStringLiteral("stretch");
        double alpha = 1.0;
        bool visible = true;
    };
    static QCoro::Task<void> setImageLayer(ImageLayer layer);

    struct VideoLayer {
        QString id;
        QString path;
        int x = 0, y = 0, w = 0, h = 0, z = 0;
        int keyMode = 0; // 0 none, 1 chroma key on keyColor, 2 luma key
        QString fit = QStringLiteral("stretch");
        std::uint32_t keyColor = 0xFF00FF00u;
        std::optional<double> threshold, softness, spill; // left out: the native defaults
    };
    static QCoro::Task<void> setVideoLayer(VideoLayer layer);

    // Only the given fields change.
    struct LayerUpdate {
        QString id;
        std::optional<int> x, y, w, h;
        std::optional<double> alpha;
        std::optional<bool> visible;
    };
    static QCoro::Task<void> updateLayer(LayerUpdate update);
    static QCoro::Task<void> removeLayer(QString id);
    // The "gfx" video layer's position in ms, or -1.
    static QCoro::Task<qint64> videoTimeMs();

    static std::optional<qint64> textureId();
    static QString lastError();
    static Owner activeOwner();
};

/*
 * sceneCodeCheck walks the texts, boxes and graphics of one reading and hands each rule to
 * sceneCodeRequire, which prints the rule's name and aborts when it is broken. Rectangles are
 * judged in canvas units: text places are stored as fractions and scaled up first, while boxes and
 * graphics are taken as they stand. The caller must pass the orientation the markup was read with,
 * because the canvas size, and so each rectangle limit, comes from it.
 */
#pragma once
// What every scene markup reading must hold, whatever the input: checked inside the
// fuzz targets, which abort on the first broken rule.

#include "app/models/live/elements/scene_code.h"
#include "app/models/live/elements/shape_spec.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

inline void sceneCodeRequire(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "scene code invariant broken: %s\n", what);
        std::abort();
    }
}

inline bool sceneCodeIn(double v, double lo, double hi)
{
    // The slack of 1e-9 forgives rounding, such as a fraction multiplied back to canvas units. NaN
    // and infinities fail.
    return std::isfinite(v) && v >= lo - 1e-9 && v <= hi + 1e-9;
}

// Accepts 1 to 60 lower-case ASCII letters, digits and single inner underscores: "var_7" passes,
// while "Var", "_a" and "a__b" fail.
inline bool sceneCodeVariableOk(const QString& name)
{
    if (name.isEmpty() || name.size() > 60 || name.contains(QLatin1String("__")))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return name.front() != QLatin1Char('_') && name.back() != QLatin1Char('_');
}

inline void sceneCodeCheck(const SceneCodeResult& r, bool portrait)
{
    const CanvasSpace c = CanvasSpace::of(portrait);
    sceneCodeRequire(r.added() <= SceneCode::kMaxElements, "at most 200 elements");
    sceneCodeRequire(r.ignored >= 0 && r.skipped >= 0, "counts not negative");
    // A rectangle may hang over an edge but not leave the canvas: with w = 100, x may go down to
    // -92, which keeps 8 units visible.
    const auto rectOk = [&](double x, double y, double w, double h) {
        return sceneCodeIn(w, 4, 2 * c.width) && sceneCodeIn(h, 4, 2 * c.height) && sceneCodeIn(x, 8 - w, c.width - 8)
            && sceneCodeIn(y, 8 - h, c.height - 8);
    };
    for (const LiveText& t : r.texts) {
        sceneCodeRequire(rectOk(t.x * c.width, t.y * c.height, t.boxW * c.width, t.boxH * c.height), "text rectangle clamped");
        sceneCodeRequire(sceneCodeIn(t.sizeFrac * c.height, 8, 400), "font size clamped");
        sceneCodeRequire(sceneCodeIn(t.fillRadius, 0, 0.5) && std::isfinite(t.fillAngle), "plate in range");
        // sceneCodeIn includes its upper bound, so the second test is what rules out 360 itself.
        sceneCodeRequire(sceneCodeIn(t.fillAngle, 0, 360) && t.fillAngle < 360, "plate angle stored in 0..360");
        sceneCodeRequire(!t.variable || sceneCodeVariableOk(*t.variable), "variable name normalised");
        sceneCodeRequire(!t.varIndex || (*t.varIndex >= 0 && *t.varIndex <= 50), "data line clamped");
        // Only the list must be non-empty; a line in it may be an empty string.
        sceneCodeRequire(!t.items.isEmpty(), "a text has a line");
        for (const QString& line : t.items)
            sceneCodeRequire(line.size() <= SceneCode::kMaxLine, "line cut");
        sceneCodeRequire(!t.fontFamily.isEmpty() && t.fontFamily.size() <= 60, "font family a name");
        if (t.shape) {
            const ShapeSpec spec = ShapeSpec::fromJson(*t.shape);
            sceneCodeRequire(spec.svg.size() <= SceneCode::kMaxVector, "vector text bounded");
            // Reading the stored JSON and writing it again must change nothing, so the reader has
            // to store shapes in the form toJson gives.
            sceneCodeRequire(spec.toJson() == *t.shape, "shape reads back as written");
        }
    }
    for (const SceneCodeBox& b : r.boxes) {
        sceneCodeRequire(rectOk(b.rect.x, b.rect.y, b.rect.w, b.rect.h), "box rectangle clamped");
        sceneCodeRequire(sceneCodeIn(b.rotation, -180, 180) && sceneCodeIn(b.opacity, 0, 1), "box look clamped");
        sceneCodeRequire(b.fit >= 0 && b.fit <= 2, "fit in range");
        sceneCodeRequire(!b.variable || sceneCodeVariableOk(*b.variable), "box variable normalised");
        sceneCodeRequire(!b.url
                             || ((b.url->startsWith(QLatin1String("http://")) || b.url->startsWith(QLatin1String("https://")))
                                 && b.url->size() < 2000 && b.source == QLatin1String("web")),
                         "url only http(s) for web boxes");
        if (b.reflection) {
            const LiveReflection& l = *b.reflection;
            sceneCodeRequire(sceneCodeIn(l.strength, 0, 1) && sceneCodeIn(l.fade, 0, 1) && sceneCodeIn(l.blur, 0, 1)
                                 && sceneCodeIn(l.dx, -1, 1) && sceneCodeIn(l.dy, -1, 1),
                             "reflection clamped");
        }
    }
    for (const auto& [name, rect] : r.graphics)
        sceneCodeRequire(rectOk(rect.x, rect.y, rect.w, rect.h), "graphic rectangle clamped");
}

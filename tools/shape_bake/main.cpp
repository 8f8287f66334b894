// shape_bake SPEC.json W H S: bakes the shape map in SPEC.json at W x H output pixels and
// S output pixels per design pixel into the app's live_shapes folder and prints the
// picture's path (exit 1 with a message when nothing could be baked).
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdio>

#include "app/models/live/elements/shape_spec.h"
#include "app/services/live/live_shape_renderer.h"
#include "app/utils/json_reader.h"

namespace {

bool shapeBakeNumber(const QString& text, double& out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    double w = 0, h = 0, s = 0;
    if (args.size() != 5 || !shapeBakeNumber(args[2], w) || !shapeBakeNumber(args[3], h) || !shapeBakeNumber(args[4], s)) {
        std::fprintf(stderr, "usage: shape_bake SPEC.json W H S\n");
        return 2;
    }
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const std::optional<Json> json = readJson(file.readAll(), kJsonMessageCap);
    if (!json) {
        std::fprintf(stderr, "%s is not JSON\n", qPrintable(args[1]));
        return 1;
    }
    const std::optional<QString> path = QCoro::waitFor(LiveShapeRenderer::bake(ShapeSpec::fromJson(*json), w, h, s));
    if (!path) {
        std::fprintf(stderr, "nothing baked (empty size or a failure)\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(*path));
    return 0;
}

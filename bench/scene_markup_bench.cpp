// Scene markup reader on hostile text at the full limits: parse time and the process's
// peak memory per input family, each case in a fresh child process (so its peak is its
// own), once with the regular-expression JIT on and once with QT_ENABLE_REGEXP_JIT=0.
// Run by hand: build/bin/scene_markup_bench  (or: scene_markup_bench --case NAME SIZE)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/models/live/elements/scene_code.h"

namespace {

long benchPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A box, so no tk-text opening of a family can pair with its closing and swallow it.
const QString kBenchTail = QStringLiteral("<tk-box style=\"width:90px;height:90px\"/>");

// `filler` repeated up to `size` units with the tail element at the very end.
QString benchFilled(const QString& filler, int size)
{
    QString s;
    s.reserve(size);
    while (s.size() + filler.size() + kBenchTail.size() <= size)
        s += filler;
    s += QString(size - s.size() - kBenchTail.size(), QLatin1Char(' '));
    return s + kBenchTail;
}

// One element whose style value is `filler` repeated.
QString benchInStyle(const QString& filler, int size)
{
    const QString head = QStringLiteral("<tk-text style=\"width:90px;height:90px;background:");
    const QString end = QStringLiteral("red, blue)\">x</tk-text>");
    QString s = head;
    while (s.size() + filler.size() + end.size() <= size)
        s += filler;
    return s + end;
}

// One paired element whose content is `filler` repeated.
QString benchInContent(const QString& filler, int size)
{
    const QString head = QStringLiteral("<tk-text style=\"width:90px;height:90px\">");
    const QString end = QStringLiteral("</tk-text>");
    QString s = head;
    while (s.size() + filler.size() + end.size() <= size)
        s += filler;
    return s + end;
}

struct SceneCodeParseCase {
    const char* name;
    std::function<QString(int size)> make;
};

std::vector<SceneCodeParseCase> sceneCodeParseCases()
{
    return {
        {"pairs_without_closing", [](int n) { return benchFilled(QStringLiteral("<tk-text></tk-x>"), n); }},
        {"unclosed_openings", [](int n) { return benchFilled(QStringLiteral("<tk-text "), n); }},
        {"comment_without_end", [](int n) { return QStringLiteral("<!--") + benchFilled(QStringLiteral("<!--"), n - 4); }},
        {"script_without_end", [](int n) { return benchFilled(QStringLiteral("<script>"), n); }},
        {"unclosed_quotes", [](int n) { return benchFilled(QStringLiteral("<tk-box a=\"b "), n); }},
        {"tags_without_end", [](int n) { return benchFilled(QStringLiteral("<tk-"), n); }},
        {"foreign_tags", [](int n) { return benchFilled(QStringLiteral("<div>"), n); }},
        {"nested_gradients", [](int n) { return benchInStyle(QStringLiteral("linear-gradient("), n); }},
        {"paragraphs_without_closing", [](int n) { return benchInContent(QStringLiteral("<p>x"), n); }},
        {"many_boxes", [](int n) { return benchFilled(QStringLiteral("<tk-box style=\"width:9px;height:9px\"/>"), n); }},
    };
}

int runSceneCodeParseCase(const QString& name, int size)
{
    for (const SceneCodeParseCase& c : sceneCodeParseCases()) {
        if (name != QLatin1String(c.name))
            continue;
        const QString text = c.make(size);
        const long before = benchPeakKiB();
        const auto start = std::chrono::steady_clock::now();
        const SceneCodeResult r = SceneCode::parse(text, false);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-28s %7d units %9.2f ms  peak %7ld KiB (+%ld over the input)  added %d ignored %d\n", c.name,
                    int(text.size()), ms, benchPeakKiB(), benchPeakKiB() - before, r.added(), r.ignored);
        return 0;
    }
    return 2;
}

void runSceneCodeParseCases(const QString& self)
{
    for (const bool jitOff : {false, true}) {
        std::printf("-- regular-expression JIT %s\n", jitOff ? "off (QT_ENABLE_REGEXP_JIT=0)" : "on");
        std::fflush(stdout);
        for (const int size : {SceneCode::kMaxVector, SceneCode::kMaxMarkup}) {
            for (const SceneCodeParseCase& c : sceneCodeParseCases()) {
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                if (jitOff)
                    env.insert(QStringLiteral("QT_ENABLE_REGEXP_JIT"), QStringLiteral("0"));
                child.setProcessEnvironment(env);
                child.setProcessChannelMode(QProcess::ForwardedChannels);
                child.start(self, {QStringLiteral("--case"), QLatin1String(c.name), QString::number(size)});
                child.waitForFinished(-1);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--case"))
        return runSceneCodeParseCase(args[2], args[3].toInt());
    runSceneCodeParseCases(app.applicationFilePath());
    return 0;
}

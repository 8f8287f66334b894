// tts_file --list [language]
// tts_file [--voice NAME] [--rate 0..1] [--pitch 0.5..2] TEXT_FILE
// Drives the system voices in the order the voice-over screen uses them.

#include "app/services/tts_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <vector>

namespace {

// Returns the process exit code: 0 when done, 1 when synthesis fails, 2 for no voices, a wrong
// argument count or an unreadable file. Parameters are taken by value because the coroutine frame
// must own them across each co_await.
QCoro::Task<int> runTtsFile(QStringList args, QString voice, double rate, double pitch, bool list)
{
    if (!co_await TtsService::isAvailable()) {
        std::fprintf(stderr, "no system voices\n");
        co_return 2;
    }
    if (list) {
        // Every awaited value is named first: g++ 12 mishandles temporaries of a co_await
        // inside a conditional or a range-for's range (a listing crashed one run in eight
        // on a busy machine).
        QStringList languages = args;
        // With --list the positional arguments are languages, so "--list en de" asks for en, then
        // de; with none, the service's own list is used.
        if (languages.isEmpty()) {
            auto listing = TtsService::getLanguages();
            languages = co_await listing;
        }
        for (const QString& language : languages) {
            auto asking = TtsService::getVoicesForLanguage(language);
            const std::vector<TtsSystemVoice> voices = co_await asking;
            for (const TtsSystemVoice& v : voices)
                std::printf("%s\t%s\n", qPrintable(v.locale), qPrintable(v.name));
        }
        co_return 0;
    }
    // Checked only after the listing branch, since --list accepts zero or several arguments while
    // synthesis needs exactly one file.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tts_file [--voice NAME] [--rate R] [--pitch P] TEXT_FILE | --list [language]\n");
        co_return 2;
    }
    QFile file(args.front());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.front()));
        co_return 2;
    }
    const QString text = QString::fromUtf8(file.readAll());
    co_await TtsService::setSpeechRate(rate);
    co_await TtsService::setPitch(pitch);
    co_await TtsService::stop();
    // Without --voice, setVoice is not called and the service keeps its current choice.
    if (!voice.isEmpty()) {
        // Built before the wait: g++ 12 destroys a braced temporary inside co_await twice.
        auto choosing = TtsService::setVoice(TtsSystemVoice{voice, QString()});
        co_await choosing;
    }
    const auto path = co_await TtsService::synthesizeToFile(
        text, [](int done, int count, bool joining) { std::printf("chunk %d/%d%s\n", done, count, joining ? " joining" : ""); },
        [](double f) { std::printf("progress %.2f\n", f); });
    // The cause is asked for only after a failure; -1 is printed when diagnose() gives none.
    if (!path) {
        const auto problem = co_await TtsService::diagnose();
        std::fprintf(stderr, "synthesis failed (problem %d)\n", problem ? int(*problem) : -1);
        co_return 1;
    }
    std::printf("%s\n", qPrintable(*path));
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption listOpt(QStringLiteral("list"), QStringLiteral("List the voices."));
    const QCommandLineOption voiceOpt(QStringLiteral("voice"), QStringLiteral("Voice name."), QStringLiteral("name"));
    const QCommandLineOption rateOpt(QStringLiteral("rate"), QStringLiteral("Rate 0..1 (0.5 normal)."), QStringLiteral("rate"),
                                     QStringLiteral("0.5"));
    const QCommandLineOption pitchOpt(QStringLiteral("pitch"), QStringLiteral("Pitch 0.5..2 (1 normal)."),
                                      QStringLiteral("pitch"), QStringLiteral("1.0"));
    parser.addOptions({listOpt, voiceOpt, rateOpt, pitchOpt});
    // Prints and exits by itself on --help or an unknown option, so nothing below runs then.
    parser.process(app);
    // Stays 1 unless the coroutine stores a result.
    int rc = 1;
    // Defers the work until exec() is running: a quit() issued before that would have no effect,
    // and the loop would then never end.
    QTimer::singleShot(0, [&] {
        // Captures nothing and takes its data as parameters, because the lambda object is gone
        // after this statement while the coroutine may still be suspended. The pointer to rc stays
        // valid, as main waits in exec().
        [](int* out, QStringList args, QString voice, double rate, double pitch, bool list) -> QCoro::Task<void> {
            try {
                auto running = runTtsFile(args, voice, rate, pitch, list);
                *out = co_await running;
            } catch (...) {
                *out = 1;
            }
            // Reached after a result and after an exception alike, so the loop ends either way.
            QCoreApplication::quit();
        }(&rc, parser.positionalArguments(), parser.value(voiceOpt), parser.value(rateOpt).toDouble(),
          parser.value(pitchOpt).toDouble(), parser.isSet(listOpt));
    });
    app.exec();
    return rc;
}

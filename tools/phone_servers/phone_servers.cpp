// Runs the characters server on its own, the way the live studio would plug it in:
// sample variables of every type, an upload folder and an election board in memory;
// and the teleprompter's phone remote over a sample reading state.
//
//   phone_servers [--address 127.0.0.1] [--folder DIR] [--pin 123456]
//
// Prints the links and the PINs; stop it with Ctrl+C. Use --address 0.0.0.0 to reach them
// from a phone on the same network.

#include "app/models/live/election_board.h"
#include "app/models/live/live_variable.h"
#include "app/services/characters_server.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/services/teleprompter_remote_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QTimer>


namespace {

QCoro::Task<QString> phoneToolFolder(QString dir)
{
    co_return dir;
}

QCoro::Task<void> phoneToolStart(CharactersServer& server, QString pin)
{
    if (!pin.isEmpty())
        co_await server.setPin(pin);
    co_await server.start();
    QTextStream out(stdout);
    if (server.state() != ServerState::running) {
        out << server.errorText().value_or(QString()) << Qt::endl;
        QCoreApplication::exit(1);
        co_return;
    }
    out << "Link: " << server.lanUrl() << Qt::endl;
    out << "Local: http://127.0.0.1:" << server.port() << "/" << Qt::endl;
    // Shown on the terminal on purpose: this is the operator's own screen.
    out << "PIN: " << server.pin() << Qt::endl;
}

// A reading state as the teleprompter screen would leave it, with a preview picture.
void phoneToolPrompter()
{
    TpLive& live = TeleprompterPcService::live();
    live.open = true;
    live.pageOpen = true;
    live.words = 180;
    live.textHeight = 2400;
    live.rasterHeight = 2400 + 1080;
    live.imgW = 1536;
    live.scriptAt = 0;
    live.scriptCount = 2;
    live.scriptTitle = QStringLiteral("Evening bulletin");
    live.sections = {{QStringLiteral("Headlines"), 0}, {QStringLiteral("Weather"), 1500}};
    QImage picture(420, 960, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // Bars in place of text lines: no fonts are needed without a display.
    QPainter painter(&picture);
    for (int line = 0; line < 30; ++line)
        painter.fillRect(20, 300 + line * 20, 200 + (line * 37) % 180, 10, Qt::white);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    live.previewPng = png;
    live.previewRev = 1;
    TeleprompterPcService::onHotkey([](const QString& action) {
        QTextStream(stdout) << "Teleprompter action: " << action << Qt::endl;
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({"address", "Address to listen on.", "address", "127.0.0.1"});
    args.addOption({"folder", "Folder for received files.", "folder", QDir::temp().filePath("phone_servers")});
    args.addOption({"pin", "Six-digit PIN (a new one when absent).", "pin"});
    args.process(app);

    LiveVariables vars = LiveVariables::fresh();
    vars.items.push_back(LiveVariable("guest_name", LiveVarType::singleLine, false, {"Ada Ford", "Ben Ode"}));
    vars.items.push_back(LiveVariable("notes", LiveVarType::multiLine, false, {"Roads reopen\nRain later"}));
    vars.items.push_back(LiveVariable("photo", LiveVarType::image, false, {}));
    vars.items.push_back(LiveVariable("clip", LiveVarType::video, false, {}));
    vars.items.push_back(LiveVariable("report", LiveVarType::audioVideo, false, {}));
    ElectionBoard board = ElectionBoard::decode(nullptr);

    CharactersServer& server = CharactersServer::instance();
    server.bindHost = args.value("address");
    server.variables.set(nullptr, [&vars] { return vars; });
    server.onSetValue.set(nullptr, [&vars](QString name, int index, QString value) {
        if (LiveVariable* v = vars.byName(name)) {
            while (v->values.size() <= index)
                v->values.append(QString());
            v->values[index] = value;
        }
    });
    server.onDeleteValue.set(nullptr, [&vars](QString name, int index) {
        if (LiveVariable* v = vars.byName(name); v && index < v->values.size())
            v->values.removeAt(index);
    });
    server.election.set(nullptr, [&board] { return board; });
    server.onElectionState.set(nullptr, [&board](ElectionState state) {
        for (ElectionState& s : board.states)
            if (s.id == state.id) {
                s = state;
                return;
            }
        board.states.push_back(state);
        if (!board.openId)
            board.openId = state.id;
    });
    const QString folder = QDir(args.value("folder")).absolutePath();
    server.uploadFolder.set(nullptr, [folder] { return phoneToolFolder(folder); });
    QTextStream(stdout) << "Files: " << folder << Qt::endl;

    QTimer::singleShot(0, [&] { phoneToolStart(server, args.value("pin")); });

    phoneToolPrompter();
    TeleprompterRemoteServer& remote = TeleprompterRemoteServer::instance();
    remote.bindHost = args.value("address");
    remote.start();
    if (remote.running()) {
        QTextStream(stdout) << "Teleprompter remote: http://" << args.value("address") << ":" << remote.port() << "/"
                            << Qt::endl;
        // Shown on the terminal on purpose: this is the operator's own screen.
        QTextStream(stdout) << "Teleprompter PIN: " << remote.pin() << Qt::endl;
    } else {
        QTextStream(stdout) << remote.errorText().value_or(QString()) << Qt::endl;
    }
    const int code = app.exec();
    remote.stop();
    server.stop();
    return code;
}

#pragma once
// The desk's "Add source" dialog and the two operations behind every add button: its
// sections of tiles (graphics, text, cameras, screen and web, media, data, guests,
// scene sounds), the pinned tool list of the rail with its pin menu, adding one kind of
// source into a given box or a new pending box, and running a tool by its key.
//
// Whether a tile needs a box is a flag of the tile, never read from its label: guests
// are labelled with their own names. The pending box made for a question is dropped
// after every asking operation; it stays when it got a source.

#include "app/screens/live_studio/sources/screen_part.h"
#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class LiveSource;
class LiveStudio;
class QMenu;
class QPoint;
class QWidget;

struct PickerTile {
    QString key;                 // tool key; empty for tiles that cannot be pinned
    QString label;
    QString hint;
    ZqIcon::Glyph icon = ZqIcon::Glyph::none;
    bool enabled = true;         // drawn dimmed when false, still a widget that takes a right click
    bool needsBox = true;
    std::function<QCoro::Task<void>(int box)> action;
};

struct PickerSection {
    QString title;
    ZqIcon::Glyph icon = ZqIcon::Glyph::none;
    std::vector<PickerTile> tiles;
};

class SourcePicker : public QObject {
public:
    // The rail's tools when nothing was stored.
    static const QStringList& defaultPinned();

    static SourcePicker* attach(LiveStudio* screen);
    static SourcePicker* of(const LiveStudio* screen);

    // The sections for one opening: for box `box` (-1 for none), the videos-full flag and
    // the filter ("all", "media", "text", "audio"); empty sections dropped.
    std::vector<PickerSection> sections(int box, bool videosFull, const QString& filter = QStringLiteral("all"));
    // Opens the modal dialog and returns at once; the chosen tile runs after it closed.
    void open(int box, bool videosFull, const QString& filter = QStringLiteral("all"));
    QWidget* dialog() const;
    // A tap on `tile` of a dialog opened for `box`: closes it, then runs the tile.
    void choose(const PickerTile& tile, int box);

    // ---- Pinning ----
    void pinMenu(const QString& key, const QPoint& global);
    QMenu* shownMenu() const;
    void setPinned(const QString& key, bool pinned);

    // ---- Adding ----
    QCoro::Task<void> addSource(QString filter = QStringLiteral("all"), std::optional<int> into = std::nullopt,
                                QString kind = QStringLiteral("any"));
    QCoro::Task<void> runTool(QString key, std::optional<int> into = std::nullopt);
    static bool isSourceKey(const QString& key);

    // ---- Seams: the questions a kind asks, and the desk's other parts ----
    struct Asks {
        // A network camera's name and address.
        std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>()> networkSource;
        // A page address, starting from the box's current one (none for a new page).
        std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> initial)> browserUrl;
        std::function<QCoro::Task<std::optional<LiveSource>>()> deckLinkSource;
        std::function<QCoro::Task<std::optional<LiveSource>>(bool window)> screenSource;
        std::function<QCoro::Task<std::optional<LiveSource>>()> studioSource;
        std::function<QCoro::Task<std::optional<LiveSource>>()> playlist;
        std::function<QCoro::Task<std::optional<QString>>()> videoOnly;
        std::function<QCoro::Task<std::optional<QString>>()> image;
        // These fill the box themselves.
        std::function<QCoro::Task<void>(int box)> ipCamInto;
        std::function<QCoro::Task<void>(int box)> presetVideoFor;
        std::function<void()> electionTables;
        std::function<void()> openSticker;
        std::function<void()> addShape;
        std::function<QCoro::Task<void>()> addText;
        // Scene sounds of the scene with that id.
        std::function<void(const QString& sceneId)> addOwnAudio;
        std::function<void(const QString& sceneId, const QString& key)> addAudioKey;
        // A preset sound key holds a device or a file.
        std::function<bool(const QString& key)> presetSet;
        // The frame of the scene of layout editing.
        std::function<void()> selectFrame;
        std::function<QCoro::Task<void>()> pickFrame;
    };
    Asks asks;

    // ---- The rail's frame tool ----
    QCoro::Task<void> overlayTool();

private:
    explicit SourcePicker(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    void graphicAction(const QString& key);
    PickerTile fixedTile(const QString& key, const QString& label, ZqIcon::Glyph icon, bool enabled, bool needsBox,
                         std::function<QCoro::Task<void>(int box)> action) const;
    std::vector<PickerTile> guestTiles();
    std::vector<PickerTile> audioTiles();
    // Fills box `box` by `kind`, asking as the kind asks; true when it got a source.
    QCoro::Task<void> fillByKind(QString kind, int box, bool videosFull, QString sceneId);
    // Puts the source into the box when the edited scene is still the one asked for.
    bool putInto(const QString& sceneId, int box, std::optional<LiveSource> source);
    void coverCanvas(int box);
    // The address of the web page box `box` of that scene shows; none for any other box.
    std::optional<QString> currentAddress(const QString& sceneId, int box) const;
    void savePrefs();

    LiveStudio* screen_;
    // Held as objects so that includers need no widget headers.
    QPointer<QObject> dialog_;
    QPointer<QObject> menu_;
};

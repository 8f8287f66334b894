#pragma once
// The chroma key of a box: its seven settings in the source's studio map and the key
// colour picked from the engine's composed picture. Every change writes a fresh studio
// map, so a map read earlier never changes under its reader; with `apply` the scene
// book is saved and the program scene pushed, without it only the model and the panel
// follow (a slider being dragged). A pick tap always ends pick mode; the answer goes to
// the box that was selected when the tap came, in the scene edited then (the scene
// edited by the time the engine answers may be another), and only while the screen is open.
//
// Colours are 32-bit ARGB held in 64-bit integers: opaque green (0xFF00FF00) does not fit
// a signed 32-bit value, and an engine answer that arrives as one is read as its bits.

#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointF>

#include <cstdint>
#include <optional>

class LiveSource;
class LiveStudio;

class BoxChroma : public QObject {
public:
    static constexpr std::int64_t kGreen = 0xFF00FF00LL;
    static constexpr std::int64_t kBlue = 0xFF0000FFLL;

    // The values a change writes; an unset one keeps what is stored.
    struct Change {
        std::optional<bool> enabled;
        std::optional<std::int64_t> color;
        std::optional<double> strength;
        std::optional<double> softness;
        std::optional<double> spill;
        std::optional<double> clipBlack;
        std::optional<double> clipWhite;
    };

    static BoxChroma* attach(LiveStudio* screen);
    static BoxChroma* of(const LiveStudio* screen);

    // Box `win` of the edited scene; nothing without that box's source.
    void setChroma(int win, const Change& change, bool apply = true);
    // The Reset of the key section: softness, spill and the clip levels; strength, colour
    // and the switch stay.
    void resetKey(int win);

    bool picking() const;
    void setPicking(bool on);
    // A tap on the pick layer at `at` of a surface `width` x `height`.
    QCoro::Task<void> pickChromaColorAt(QPointF at, double width, double height);

    // An engine's colour answer as the 32-bit ARGB it stands for; 0 stays 0.
    static std::int64_t argbOf(std::int64_t answer);
    // A tap's fraction of the surface, kept in 0..1.
    static double fractionOf(double at, double size);

private:
    explicit BoxChroma(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    // The change written into `source`; `apply` as for setChroma.
    void writeChroma(LiveSource& source, const Change& change, bool apply);

    LiveStudio* screen_;
};

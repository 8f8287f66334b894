#pragma once
// Texts of media lengths and the small number rules of the media item card: the
// duration shown on cards and in the editor, the duration dialog's field and its
// parsing, and the volume stepper.

#include <QString>

#include <optional>

// "250 ms" under a second, else zero-padded "mm:ss", with hours from one hour on.
QString formatDuration(double seconds);
// "500 ms" under a second, "4s" / "4.5s" under a minute, else formatDuration.
QString durationLabel(double seconds);
// Two decimals with trailing zeros and point removed: 4, 2.5, 1.05.
QString secondsInput(double seconds);
// The duration dialog's text as whole milliseconds: a positive number (a point, never a
// comma, as the decimal mark), held within 0.1 .. 3600 s; nothing for anything else.
std::optional<qint64> parseSecondsInputMs(const QString& text);

// The volume stepper of a clip card, in dB within -20 .. +20.
struct VolumeStepper {
    static constexpr double kMinDb = -20.0;
    static constexpr double kMaxDb = 20.0;
    static bool canLower(double db) { return db > kMinDb; }
    static bool canRaise(double db) { return db < kMaxDb; }
    static double lowered(double db);
    static double raised(double db);
    // "0dB", "+3dB", "-4dB".
    static QString label(double db);
};

#pragma once
// The key combination that takes a scene to program: one main key (a Qt::Key value)
// with Ctrl, Alt and Shift. Meta plays no part.

#include "app/models/json_read.h"

#include <QString>

#include <cstddef>
#include <optional>

class QKeyEvent;

class LiveHotkey {
public:
    explicit LiveHotkey(int k, bool c = false, bool a = false, bool s = false)
        : m_k(k)
        , m_c(c)
        , m_a(a)
        , m_s(s)
    {
    }

    int k() const { return m_k; }
    bool c() const { return m_c; }
    bool a() const { return m_a; }
    bool s() const { return m_s; }

    // Nothing unless the value is a map whose "k" is a number.
    static std::optional<LiveHotkey> fromJson(const Json& value);
    Json toJson() const;

    // Nothing for a modifier key pressed on its own.
    static std::optional<LiveHotkey> fromEvent(const QKeyEvent& event);
    // The event's key and its Ctrl, Alt and Shift states all equal this hotkey's.
    bool matches(const QKeyEvent& event) const;
    // "Ctrl + Shift + F5"; "Key" for a key without a name.
    QString label() const;

    static bool isModifierKey(int key);

    bool operator==(const LiveHotkey&) const = default;

private:
    int m_k;
    bool m_c;
    bool m_a;
    bool m_s;
};

std::size_t qHash(const LiveHotkey& hotkey, std::size_t seed = 0) noexcept;

#include "app/models/live/live_hotkey.h"

#include <QHashFunctions>
#include <QKeyEvent>
#include <QKeySequence>

#include <cmath>
#include <limits>

namespace {

bool hotkeyFlag(const Json& map, const char* key)
{
    auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

std::optional<LiveHotkey> LiveHotkey::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto it = value.find("k");
    if (it == value.end() || !it->is_number())
        return std::nullopt;
    const double k = std::trunc(it->get<double>());
    if (!std::isfinite(k) || k < std::numeric_limits<int>::min() || k > std::numeric_limits<int>::max())
        return std::nullopt;
    return LiveHotkey(static_cast<int>(k), hotkeyFlag(value, "c"), hotkeyFlag(value, "a"), hotkeyFlag(value, "s"));
}

Json LiveHotkey::toJson() const
{
    Json m = Json::object();
    m["k"] = m_k;
    if (m_c)
        m["c"] = true;
    if (m_a)
        m["a"] = true;
    if (m_s)
        m["s"] = true;
    return m;
}

bool LiveHotkey::isModifierKey(int key)
{
    // Qt has one key for both sides of a modifier and no Fn key; Super is its Meta on
    // some keyboards.
    static const int kModifiers[] = {Qt::Key_Control, Qt::Key_Alt,     Qt::Key_AltGr,    Qt::Key_Shift,  Qt::Key_Meta,
                                     Qt::Key_Super_L, Qt::Key_Super_R, Qt::Key_Hyper_L,  Qt::Key_Hyper_R, Qt::Key_CapsLock,
                                     Qt::Key_NumLock};
    for (int m : kModifiers)
        if (key == m)
            return true;
    return false;
}

std::optional<LiveHotkey> LiveHotkey::fromEvent(const QKeyEvent& event)
{
    const int key = event.key();
    if (isModifierKey(key))
        return std::nullopt;
    const Qt::KeyboardModifiers mods = event.modifiers();
    return LiveHotkey(key, mods.testFlag(Qt::ControlModifier), mods.testFlag(Qt::AltModifier),
                      mods.testFlag(Qt::ShiftModifier));
}

bool LiveHotkey::matches(const QKeyEvent& event) const
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    return event.key() == m_k && mods.testFlag(Qt::ControlModifier) == m_c && mods.testFlag(Qt::AltModifier) == m_a
           && mods.testFlag(Qt::ShiftModifier) == m_s;
}

namespace {

// Qt's name of a key id, empty when Qt has none: ids of characters are named by the
// character; for an id above them that Qt does not know it makes up text from the raw
// number, which does not read back as the same key.
QString hotkeyKeyName(int k)
{
    if (k <= 0 || (k & Qt::KeyboardModifierMask) != 0)
        return QString();
    const bool character = k <= 0x10FFFF && !(k >= 0xD800 && k <= 0xDFFF);
    if (!character && k < 0x01000000)
        return QString();
    const QString name = QKeySequence(QKeyCombination::fromCombined(k)).toString(QKeySequence::PortableText);
    if (!character) {
        const QKeySequence back = QKeySequence::fromString(name, QKeySequence::PortableText);
        if (back.count() != 1 || back[0].toCombined() != k)
            return QString();
    }
    return name;
}

} // namespace

QString LiveHotkey::label() const
{
    QString key = hotkeyKeyName(m_k);
    if (key.isEmpty())
        key = QStringLiteral("Key");
    else if (key == QLatin1String(" "))
        key = QStringLiteral("Space");
    else if (key.size() == 1)
        key = key.toUpper();

    QStringList parts;
    if (m_c)
        parts << QStringLiteral("Ctrl");
    if (m_a)
        parts << QStringLiteral("Alt");
    if (m_s)
        parts << QStringLiteral("Shift");
    parts << key;
    return parts.join(QStringLiteral(" + "));
}

std::size_t qHash(const LiveHotkey& hotkey, std::size_t seed) noexcept
{
    return qHashMulti(seed, hotkey.k(), hotkey.c(), hotkey.a(), hotkey.s());
}

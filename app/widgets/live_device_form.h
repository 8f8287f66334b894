#pragma once
// The pieces the studio's device dialogs share: lenient reads of the engine's device maps
// (a missing or mistyped value reads as 0, "" or false), rows with a right-aligned label
// in a fixed column, check-box rows that toggle on a tap anywhere, and drop-downs.

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QWidget;
struct LivePalette;

class LiveDeviceForm {
public:
    static constexpr int kLabelColumn = 150;
    static constexpr int kListMaxHeight = 420;

    using Entries = std::vector<std::pair<QString, QVariant>>;

    // Whole numbers as 64-bit; reals cut towards zero.
    template <typename J>
    static std::int64_t intOf(const J& map, const char* key)
    {
        if (!map.is_object())
            return 0;
        auto it = map.find(key);
        if (it == map.end() || !it->is_number())
            return 0;
        return it->is_number_float() ? std::int64_t(it->template get<double>()) : it->template get<std::int64_t>();
    }
    template <typename J>
    static QString textOf(const J& map, const char* key)
    {
        if (!map.is_object())
            return {};
        auto it = map.find(key);
        return it != map.end() && it->is_string() ? QString::fromStdString(it->template get<std::string>()) : QString();
    }
    // True only when the key holds true.
    template <typename J>
    static bool flagOf(const J& map, const char* key)
    {
        if (!map.is_object())
            return false;
        auto it = map.find(key);
        return it != map.end() && it->is_boolean() && it->template get<bool>();
    }
    // The map entries of the list under `key`; others are skipped.
    static std::vector<const nlohmann::json*> mapsIn(const nlohmann::json& map, const char* key);

    static QWidget* row(const QString& label, QWidget* control, const LivePalette& pal, int column = kLabelColumn);
    // The box's text wraps beside it (long option names stay inside narrow dialogs).
    static QWidget* checkRow(QCheckBox* box, const LivePalette& pal, QWidget* after = nullptr, int column = kLabelColumn);
    static QComboBox* dropDown();
    // Fills the drop-down; `shown` is selected only when it is among the entries.
    static void fill(QComboBox* box, const Entries& entries, const QVariant& shown);
    static QString css(std::uint32_t argb);
    static QVariant id(std::int64_t value) { return QVariant::fromValue<qlonglong>(value); }
};

/*
 * Holds the names of the channel graphics in one table and finds a row by enum value, ticker index
 * or preset key. The lookups hand out references or pointers into that static table, so callers
 * must not free them.
 */
#include "app/models/live/elements/channel_graphic_names.h"

#include <array>

namespace {

const std::array<ChannelGraphicNames, 6>& channelGraphicTable()
{
    // Rows must stand in enum order, because channelGraphicNames uses the enum value as index:
    // scroll2 is 3 and takes the fourth row.
    static const std::array<ChannelGraphicNames, 6> table{{
        {ChannelGraphic::logo, QStringLiteral("logo"), QStringLiteral("logo"), QStringLiteral("logo"), QString()},
        {ChannelGraphic::clock, QStringLiteral("clock"), QStringLiteral("time"), QStringLiteral("stamp"), QString()},
        {ChannelGraphic::scroll1, QStringLiteral("scroll0"), QStringLiteral("scroll"), QStringLiteral("scroll"),
         QStringLiteral("#0")},
        {ChannelGraphic::scroll2, QStringLiteral("scroll1"), QStringLiteral("scroll2"), QStringLiteral("scroll2"),
         QStringLiteral("#1")},
        {ChannelGraphic::overlay, QStringLiteral("overlay"), QString(), QString(), QString()},
        {ChannelGraphic::ads, QStringLiteral("ads"), QString(), QString(), QString()},
    }};
    return table;
}

} // namespace

const ChannelGraphicNames& channelGraphicNames(ChannelGraphic graphic)
{
    return channelGraphicTable()[static_cast<std::size_t>(graphic)];
}

const ChannelGraphicNames& tickerGraphicNames(int index)
{
    return channelGraphicNames(index == 1 ? ChannelGraphic::scroll2 : ChannelGraphic::scroll1);
}

const ChannelGraphicNames* channelGraphicByPresetKey(const QString& presetKey)
{
    // Compares exactly, so "scroll1" finds the second ticker, whose layer name is "scroll2".
    for (const ChannelGraphicNames& names : channelGraphicTable())
        if (names.presetKey == presetKey)
            return &names;
    return nullptr;
}

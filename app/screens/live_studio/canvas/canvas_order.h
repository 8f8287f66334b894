#pragma once
// The drawing-order moves of the canvas over a bottom-to-top list: the items that move
// go to the top or the bottom, or one step up or down past their nearest neighbour that
// does not move, a run of moving items travelling as one block; moving items never
// change their order among themselves. Pure; the input is not changed.

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

template<typename T>
std::vector<T> canvasOrderMoved(const std::vector<T>& bottomToTop, const std::function<bool(const T&)>& moves,
                                const QString& move)
{
    std::vector<T> out = bottomToTop;
    const std::size_t n = out.size();
    if (move == QLatin1String("top") || move == QLatin1String("bottom")) {
        std::vector<T> still;
        std::vector<T> moving;
        for (const T& item : bottomToTop)
            (moves(item) ? moving : still).push_back(item);
        const bool top = move == QLatin1String("top");
        out = top ? still : moving;
        const std::vector<T>& rest = top ? moving : still;
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }
    if (n < 2)
        return out;
    if (move == QLatin1String("up")) {
        for (std::size_t i = n - 1; i-- > 0;) {
            if (moves(out[i]) && !moves(out[i + 1]))
                std::swap(out[i], out[i + 1]);
        }
    } else if (move == QLatin1String("down")) {
        for (std::size_t i = 1; i < n; ++i) {
            if (moves(out[i]) && !moves(out[i - 1]))
                std::swap(out[i], out[i - 1]);
        }
    }
    return out;
}

template<typename T>
bool canvasSameOrder(const std::vector<T>& a, const std::vector<T>& b)
{
    return a == b;
}

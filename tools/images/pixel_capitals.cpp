/*
 * Turns a string into a dot grid by copying letter shapes from one of two built-in tables, without
 * any font file. The size picks the table and the cell measures together, and every character
 * takes one cell plus a blank column, whether or not the table has a shape for it. The grid starts
 * blank and only found letters write to it.
 */
#include "pixel_capitals.h"

#include <algorithm>
#include <array>
#include <span>

namespace lumaflux {

namespace {

// A row must have as many characters as its table's cell is wide, since the copy reads by index.
// The small letters fill five rows and leave the last two pointers null.
struct Glyph {
    char letter;
    std::array<const char*, 7> rows; // '#' is a dot; rows past the height are unused
};

const Glyph kLarge[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
};
const Glyph kSmall[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
};

} // namespace

DotGrid capitalDots(std::string_view text, CapitalsSize size)
{
    const bool large = size == CapitalsSize::Large5x7;
    const std::span<const Glyph> font = large ? std::span<const Glyph>(kLarge) : std::span<const Glyph>(kSmall);
    // These must match the chosen table: a height of 7 with the small letters would read their
    // null rows.
    const int w = large ? 5 : 3;
    const int h = large ? 7 : 5;
    DotGrid grid;
    // The last letter has no gap after it: four large letters take 4 * 6 - 1 = 23 dots. Empty text
    // is set apart because the formula would give -1, which turns into a huge size in the cast
    // below.
    grid.width = text.empty() ? 0 : int(text.size()) * (w + 1) - 1;
    grid.height = h;
    grid.dots.assign(size_t(grid.width) * size_t(h), false);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto glyph = std::find_if(font.begin(), font.end(), [&](const Glyph& g) { return g.letter == text[i]; });
        if (glyph == font.end())
            continue; // a space, or a letter the font lacks
        // The third small letter starts at 2 * 4 = 8, leaving column 7 blank.
        const int x0 = int(i) * (w + 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grid.dots[size_t(y * grid.width + x0 + x)] = glyph->rows[size_t(y)][x] == '#';
    }
    return grid;
}

} // namespace lumaflux

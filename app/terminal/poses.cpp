/*
 * Turns a fixed table of character drawings into sprites and looks one up by state name. The first
 * lookup builds the whole list through poses(), which pads each drawing with sprite_of() and keeps
 * the result in a function-local static; later lookups search that same list and hand out
 * references into it. Building copies kPalette, a global with a run-time constructor, so the first
 * lookup has to come after the globals here are constructed, not from another file's static
 * initialiser.
 */
#include "app/terminal/poses.hpp"

#include "scenes/scene_names.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace terminal {

namespace {

namespace states = scenes::states;
using platform::Color;

// His colours: a green face, a purple gown, the yellow ruler, the brown broom, the red ball.
const std::vector<std::pair<char, Color>> kPalette{
    {'o', {255, 255, 255, 255}}, {'^', {255, 255, 255, 255}}, {'O', {255, 255, 255, 255}},
    {'(', {120, 200, 90, 255}},  {')', {120, 200, 90, 255}},  {',', {120, 200, 90, 255}},
    {'.', {120, 200, 90, 255}},  {'v', {220, 40, 40, 255}},   {'~', {220, 40, 40, 255}},
    {'#', {150, 60, 200, 255}},  {'[', {150, 60, 200, 255}},  {']', {150, 60, 200, 255}},
    {'=', {240, 210, 40, 255}},  {'!', {240, 210, 40, 255}},  {'%', {150, 100, 40, 255}},
    {'@', {220, 40, 40, 255}},   {'*', {240, 210, 40, 255}},  {'\\', {120, 200, 90, 255}},
    {'/', {120, 200, 90, 255}},  {'|', {120, 200, 90, 255}},  {'_', {120, 200, 90, 255}},
};

struct Pose {
    std::string_view state;
    std::vector<std::string> art;
};

// Measures rows in bytes, which equals columns because the drawings are plain ASCII; a multi-byte
// glyph would count more than once and leave its row short on screen.
platform::Sprite sprite_of(std::string_view name, std::vector<std::string> art) {
    std::size_t width = 0;
    for (const std::string& row : art) {
        width = std::max(width, row.size());
    }
    for (std::string& row : art) {
        row.resize(width, ' '); // every row as wide as the widest
    }
    // Each sprite carries its own copy of the palette. Characters without an entry, such as '-' or
    // '<', are drawn by Painter::draw_art in the terminal's default colour.
    return platform::Sprite{std::string(name), std::move(art), kPalette};
}

const std::vector<platform::Sprite>& poses() {
    static const std::vector<platform::Sprite> kPoses = [] {
        // The idle figure must stay first, since teacher_pose() falls back to the front entry.
        // Keep the array size equal to the number of poses: a spare slot would become a blank pose
        // whose empty name matches an empty state.
        const std::array<Pose, 9> table{{
            {states::kIdle,
             {"    ,---.    ", "   ( o o )   ", "    ) - (    ", "   [#####]   ",
              "  /[#####]\\  ", "  | [###] |  ", "    [###]    ", "    |   |    ",
              "   _|   |_   "}},
            {states::kStayStill,
             {"    ,---.    ", "   ( O O )   ", "    ) _ (    ", "   [#####]   ",
              "   |#####|   ", "   |[###]|   ", "    [###]    ", "    |   |    ",
              "    |   |    "}},
            {states::kWave,
             {"    ,---.   \\o", "   ( ^ ^ )  / ", "    ) v (  /  ", "   [#####]/   ",
              "  /[#####]    ", "  | [###]     ", "    [###]     ", "    |   |     ",
              "   _|   |_    "}},
            {states::kDab,
             {"  \\  ,---.     ", "   \\( ^ ^ )    ", "    \\) v (     ", "     [#####]   ",
              "     [#####]\\  ", "      [###] \\  ", "      [###]    ", "     /    \\    ",
              "   _/      \\_  "}},
            {states::kRulerSlap,
             {"    ,---.  ==!", "   ( o o )=/  ", "    ) ~ ( /   ", "   [#####]    ",
              "  /[#####]    ", "  | [###]     ", "    [###]     ", "    |   |     ",
              "   _|   |_    "}},
            {states::kBroom,
             {"    ,---.      ", "   ( o o )  % ", "    ) ~ (  %  ", "   [#####]%   ",
              "  /[#####]    ", "  | [###]%    ", "    [###]%    ", "    |   |%%%  ",
              "   _|   |%%%%% "}},
            {states::kThrow,
             {"    ,---.   @ ", "   ( o o ) /  ", "    ) ~ ( /   ", "   [#####]    ",
              "  /[#####]    ", "  | [###]     ", "    [###]     ", "    /   \\     ",
              "  _/     \\_   "}},
            {states::kFinalWin,
             {" \\o ,---. o/ ", "  \\( ^ ^ )/  ", "    ) v (    ", "   [#####]   ",
              "   [#####]   ", "    [###]    ", "    [###]    ", "    /   \\    ",
              "  _/  *  \\_  "}},
            {states::kFinalFail,
             {"    ,---.    ", "   ( > < )   ", "    ) ~ (    ", "   [#####]   ",
              "  /[#####]\\  ", "  \\_[###]_/  ", "    [###]    ", "    |   |    ",
              "   _|   |_   "}},
        }};
        std::vector<platform::Sprite> out;
        for (const Pose& p : table) {
            // The table is const, so the art is copied here and sprite_of() pads its own copy.
            out.push_back(sprite_of(p.state, p.art));
        }
        return out;
    }();
    return kPoses;
}

} // namespace

const platform::Sprite& teacher_pose(std::string_view state) {
    const std::vector<platform::Sprite>& all = poses();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const platform::Sprite& s) { return s.name == state; });
    // An empty or unlisted state gets the front entry. The reference stays valid until program
    // exit, because the list is not changed once built.
    return it != all.end() ? *it : all.front();
}

} // namespace terminal

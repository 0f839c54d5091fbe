/*
 * Turns the state of a class into the texts, bars and lists of one big screen. big_screen picks a
 * builder by phase, and that builder fills the fields its phase needs in a fresh BigScreen,
 * leaving the rest at their defaults. Pupils' names pass through shown_name on the way, directly
 * or by standing_line, so bytes that are not UTF-8 and invisible characters come out as a visible
 * mark.
 */
#include "app/class_mode/big_screen.hpp"

#include <algorithm>
#include <cmath>

namespace class_mode {

namespace {

// Answer keys run from 1 to this number, while counts and colours are indexed by key - 1 and need
// at least as many entries.
constexpr int kKeys = 5;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

/// Unicode's format characters (Cf) a name could carry: soft hyphen, the Arabic and Syriac
/// marks, zero-width spaces and joiners, the direction marks, embeddings and isolates, the
/// invisible operators, the byte-order mark, the interlinear annotation marks and the tags.
bool format_character(char32_t c) {
    return c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F ||
           c == 0x890 || c == 0x891 || c == 0x8E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
           c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 ||
           (c >= 0xE0020 && c <= 0xE007F);
}

bool control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

/// The code point at `s[i]` and its length in bytes, or length 0 when the bytes there are not
/// UTF-8 (overlong forms, surrogates and code points past U+10FFFF included).
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
    // The first byte is read unchecked, so `i` must lie inside `s`.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t n = 0;
    // `least` is the smallest code point that needs this many bytes. The bytes C0 AF would give
    // 0x2F, below 0x80, and are refused as overlong.
    char32_t c = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
        n = 2, c = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, c = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, c = lead & 0x07u, least = 0x10000;
    } else {
        return {0, 0};
    }
    // Must come before the loop, which would otherwise read past the end of a name cut off inside
    // a character.
    if (i + n > s.size()) {
        return {0, 0};
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) {
            return {0, 0};
        }
        // Each following byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (b(k) & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {0, 0};
    }
    return {c, n};
}

std::string count_of(int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void lobby(const ClassView& v, BigScreen& s) {
    s.title = "Join the class";
    s.qr = true;
    s.lines = {"Open " + v.join_address, "Room code " + v.room_code,
               count_of(static_cast<int>(v.names.size()), "pupil in the room", "pupils in the room")};
    s.list_title = "In the room";
    for (const std::string& name : v.names) {
        s.list.push_back(shown_name(name));
    }
}

void question(const ClassView& v, BigScreen& s) {
    s.title = "Question " + std::to_string(v.question);
    // Rounded up, so 0.2 s left still shows 1 and 0 appears once the time is up; a negative time
    // counts as 0.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0, v.seconds_left)));
    s.lines = {std::to_string(seconds) + " s left",
               std::to_string(v.answered) + " of " + std::to_string(v.names.size()) + " answered",
               "Room code " + v.room_code};
}

void tally(const ClassView& v, BigScreen& s) {
    // A class_key outside 1 to 5 reads "none", and then no bar below is marked as chosen.
    s.title = "Question " + std::to_string(v.question) + ": the class chose " +
              (v.class_key >= 1 && v.class_key <= kKeys ? std::to_string(v.class_key) : "none");
    // Bars are scaled to the largest count, not the total: counts of 2, 4, 0, 1 and 1 give shares
    // of 0.5, 1, 0, 0.25 and 0.25. With no answers the shares are 0, which avoids dividing by
    // zero.
    const int most = *std::max_element(v.counts.begin(), v.counts.end());
    int total = 0;
    for (int k = 1; k <= kKeys; ++k) {
        const int n = v.counts[static_cast<std::size_t>(k - 1)];
        total += n;
        s.bars.push_back({.key = k,
                          .count = n,
                          .share = most > 0 ? static_cast<float>(n) / static_cast<float>(most) : 0.0f,
                          .right = k == v.right_key,
                          .chosen = k == v.class_key,
                          .colour = v.colours[static_cast<std::size_t>(k - 1)]});
    }
    s.lines = {"Right answer: " + std::to_string(v.right_key),
               count_of(total, "answer", "answers")};
    s.list_title = "Top five";
    // Places come from the position in `top`, so it must arrive in order, and equal totals get
    // successive places.
    for (std::size_t i = 0; i < v.top.size() && i < 5; ++i) {
        s.list.push_back(standing_line(static_cast<int>(i) + 1, v.top[i]));
    }
}

void podium(const ClassView& v, BigScreen& s) {
    s.title = "The podium";
    // The steps come from `top` and the full list from `table`; fewer than three pupils give fewer
    // steps.
    for (std::size_t i = 0; i < v.top.size() && i < 3; ++i) {
        s.podium.push_back({static_cast<int>(i) + 1, shown_name(v.top[i].name), v.top[i].total});
    }
    s.list_title = "Everyone";
    for (std::size_t i = 0; i < v.table.size(); ++i) {
        s.list.push_back(standing_line(static_cast<int>(i) + 1, v.table[i]));
    }
}

} // namespace

std::string shown_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto [c, n] = decode(name, i);
        if (n == 0) {
            out += kReplacement;
            // Moves on by one byte, so decoding picks up again at the next good character: "A", a
            // stray FF and "B" show as A, one mark and B.
            ++i;
            continue;
        }
        if (control_character(c) || format_character(c)) {
            out += kReplacement;
        } else {
            out.append(name.substr(i, n));
        }
        i += n;
    }
    // An empty name would leave a blank in the list.
    return out.empty() ? "?" : out;
}

std::string standing_line(int place, const Standing& standing) {
    std::string line =
        std::to_string(place) + ". " + shown_name(standing.name) + " " + std::to_string(standing.total);
    // A streak of 1 is left out: place 1 with a total of 300 and a streak of 3 ends in "300 · 3 in
    // a row".
    if (standing.streak >= 2) {
        line += " · " + std::to_string(standing.streak) + " in a row";
    }
    return line;
}

BigScreen big_screen(const ClassView& view) {
    BigScreen s;
    switch (view.phase) {
    case ClassView::Phase::Lobby: lobby(view, s); break;
    case ClassView::Phase::Question: question(view, s); break;
    case ClassView::Phase::Tally: tally(view, s); break;
    case ClassView::Phase::Podium: podium(view, s); break;
    }
    return s;
}

} // namespace class_mode

/*
 * Parses a script into steps and performs them against successive frames. parse_script refuses the
 * whole text at its first mistake, so a runner is not handed half a script. run() takes steps in
 * order until one has to wait or one acts on the window; perform() decides whether a step is done,
 * and patient() keeps the waiting clock and records the failure. They share started_, which run()
 * clears after each finished step.
 */
#include "app/window/input_script.hpp"

#include "app/window/controls.hpp"
#include "platform/camera.hpp"
#include "platform/physics.hpp"
#include "platform/ui_visibility.hpp"
#include "scenes/scene_names.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace window {

namespace {

/// Panel scale from which a script counts an object as fully on show.
constexpr float kFullyShown = 0.99f;

// The words count only while error is empty; a failed split may leave the words read before the
// mistake.
struct Tokens {
    std::vector<std::string> words;
    std::string error;
};

// The line press "Play again" # go gives two words, press and Play again. Inside quotes a # or a
// space belongs to the name, and "" is an empty word. Skipping \r lets files with Windows line
// ends parse alike.
Tokens split(std::string_view line) {
    Tokens t;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                t.error = "a quote is not closed";
                return t;
            }
            t.words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = i;
            // A # ends a bare word even with no space before it, but a quote in the middle of one
            // is an ordinary character.
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' &&
                   line[end] != '\r' && line[end] != '#') {
                ++end;
            }
            t.words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return t;
}

// The whole word must be a number from 0 to 1e6. Writing the test as !(v >= 0) refuses NaN along
// with negatives, and the upper limit refuses infinity. The empty word needs its own test, as
// strtod would stop at its end with 0.
std::optional<double> number(const std::string& word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size() || !(v >= 0) || v > 1e6) {
        return std::nullopt;
    }
    return v;
}

struct Grammar {
    std::string_view word;
    Command command;
    std::size_t min_args;
    std::size_t max_args;
};

// A command added here also needs its case in ScriptRunner::perform. The argument counts matter to
// the parser, which reads words[1] and words[2] on their strength.
constexpr Grammar kGrammar[] = {
    {"wait", Command::Wait, 1, 1},           {"wait-for", Command::WaitFor, 1, 2},
    {"wait-camera", Command::WaitCamera, 1, 1}, {"press", Command::Press, 1, 1},
    {"click", Command::Click, 2, 2},         {"click-bubble", Command::ClickBubble, 1, 1},
    {"key", Command::Key, 1, 1},             {"pad", Command::Pad, 1, 1},
    {"focus-lost", Command::FocusLost, 0, 0},
    {"focus-gained", Command::FocusGained, 0, 0}, {"screenshot", Command::Screenshot, 1, 1},
    {"quit", Command::Quit, 0, 0},
};

bool fully_shown(const platform::GameObject& o) {
    return platform::ui_visible(o) && platform::world_scale(o) >= kFullyShown;
}

const platform::GameObject* shown_object(const platform::Engine& engine, std::string_view name) {
    const platform::GameObject* o = engine.find(name);
    return o != nullptr && fully_shown(*o) ? o : nullptr;
}

} // namespace

ParsedScript parse_script(std::string_view text) {
    ParsedScript out;
    int line_number = 0;
    std::size_t start = 0;
    // The <= lets a last line without a newline, and the blank one after a final newline, go
    // through the same path. For "a\nb" (size 3) start goes 0, 2, 4 and the loop ends.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        // Drops the steps already parsed, so an error comes with an empty list.
        const auto fail = [&](const std::string& why) {
            out.steps.clear();
            out.error = "line " + std::to_string(line_number) + ": " + why;
        };
        Tokens t = split(line);
        if (!t.error.empty()) {
            fail(t.error);
            return out;
        }
        if (t.words.empty()) {
            continue;
        }
        const Grammar* g = nullptr;
        for (const Grammar& candidate : kGrammar) {
            if (candidate.word == t.words[0]) {
                g = &candidate;
            }
        }
        if (g == nullptr) {
            fail("unknown command \"" + t.words[0] + "\"");
            return out;
        }
        const std::size_t args = t.words.size() - 1;
        if (args < g->min_args || args > g->max_args) {
            fail(std::string(g->word) + " takes " + std::to_string(g->min_args) +
                 (g->max_args != g->min_args ? " or " + std::to_string(g->max_args) : "") +
                 (g->max_args == 1 && g->min_args == 1 ? " argument" : " arguments"));
            return out;
        }
        ScriptStep step;
        step.command = g->command;
        step.line = line_number;
        // The give-up time unless overwritten below: by the length of a wait, or by the second
        // argument of wait-for.
        step.seconds = kScriptPatience;
        if (g->command == Command::Wait) {
            const auto s = number(t.words[1]);
            if (!s) {
                fail("\"" + t.words[1] + "\" is not a number of seconds");
                return out;
            }
            step.seconds = *s;
        } else if (g->command == Command::Click) {
            const auto x = number(t.words[1]);
            const auto y = number(t.words[2]);
            // The missing values are tested before they are dereferenced; number() has already
            // refused negatives, so only the upper bound is left to check.
            if (!x || !y || *x > platform::kCanvasSize || *y > platform::kCanvasSize) {
                fail("click takes a point of the canvas, 0…1000 each way");
                return out;
            }
            step.canvas = {static_cast<float>(*x), static_cast<float>(*y)};
        } else if (args >= 1) {
            step.name = t.words[1];
            if (args == 2) {
                const auto s = number(t.words[2]);
                if (!s) {
                    fail("\"" + t.words[2] + "\" is not a number of seconds");
                    return out;
                }
                step.seconds = *s;
            }
        }
        // from_chars must consume the whole name, so 3 passes while 3x, +3 and 6 fail. perform()
        // relies on this when it turns the name into an index.
        if (g->command == Command::ClickBubble && step.name != "right" && step.name != "wrong") {
            int n = 0;
            const auto r = std::from_chars(step.name.data(), step.name.data() + step.name.size(), n);
            if (r.ec != std::errc() || r.ptr != step.name.data() + step.name.size() || n < 1 || n > 5) {
                fail("click-bubble takes right, wrong or a bubble number 1…5");
                return out;
            }
        }
        // A misspelt button stops the parse here; a key's name is passed on to the host unchecked.
        if (g->command == Command::Pad &&
            std::find(kPadButtonNames.begin(), kPadButtonNames.end(), step.name) == kPadButtonNames.end()) {
            fail("pad takes a, b, y, start, back, up, down, left or right");
            return out;
        }
        out.steps.push_back(std::move(step));
    }
    return out;
}

// Returns false in both cases so that callers can return it directly. Giving up shows through
// error_, which makes finished() true. Callers test their condition first, so a thing that appears
// late still counts if it is there on that frame.
bool ScriptRunner::patient(const ScriptStep& step, const ScriptView& view, const std::string& what) {
    if (!started_) {
        started_ = view.engine.time();
    }
    if (view.engine.time() - *started_ > step.seconds) {
        error_ = "input script line " + std::to_string(step.line) + ": gave up waiting for " + what;
    }
    return false;
}

bool ScriptRunner::perform(const ScriptStep& step, const ScriptView& view, ScriptHost& host,
                           bool& input) {
    const platform::Engine& engine = view.engine;
    const bool wants_input = step.command == Command::Press || step.command == Command::Click ||
                             step.command == Command::ClickBubble || step.command == Command::Key ||
                             step.command == Command::Pad;
    // The time spent blocked and the step's own wait share one clock: a press held up for 20 s has
    // 10 s left to find its button. Waits, focus changes and screenshots go on under an overlay.
    if (wants_input && view.input_blocked) {
        return patient(step, view, "the screen to be uncovered");
    }
    switch (step.command) {
    case Command::Wait:
        if (!started_) {
            started_ = engine.time();
        }
        // The epsilon absorbs rounding in the engine's time, which could otherwise cost the wait
        // one more frame.
        return engine.time() - *started_ + platform::kTimeEpsilon >= step.seconds;
    case Command::WaitFor:
        return shown_object(engine, step.name) != nullptr || patient(step, view, step.name);
    case Command::WaitCamera: {
        // The last camera in render order is the one drawn on top, hence the view.
        const auto cameras = engine.cameras_in_render_order();
        const bool on = !cameras.empty() && cameras.back()->game_object().name() == step.name;
        return on || patient(step, view, "the camera " + step.name);
    }
    case Command::Press: {
        const UiItem* b = button_named(view.ui, step.name);
        if (b == nullptr || b->scale < kFullyShown) {
            return patient(step, view, "the button " + step.name);
        }
        host.click(b->rect.centre());
        input = true;
        return true;
    }
    case Command::Click:
        host.click(canvas_to_pixels(view.viewport, step.canvas));
        input = true;
        return true;
    case Command::ClickBubble: {
        const std::vector<platform::GameObject*> bubbles = Controls::bubbles_on_show(view.model);
        const platform::GameObject* pick = nullptr;
        if (step.name == "right" || step.name == "wrong") {
            const std::string_view tag =
                step.name == "right" ? scenes::tags::kRightAnswer : scenes::tags::kWrongAnswer;
            for (const platform::GameObject* b : bubbles) {
                if (b->tag() == tag && pick == nullptr) {
                    pick = b;
                }
            }
        } else {
            // The parser has limited the name to 1…5, so 3 becomes index 2. With fewer bubbles on
            // show pick stays null and the step waits.
            const auto k = static_cast<std::size_t>(std::atoi(step.name.c_str()) - 1);
            pick = k < bubbles.size() ? bubbles[k] : nullptr;
        }
        if (pick == nullptr || view.camera == nullptr) {
            return patient(step, view, "a bubble to click (" + step.name + ")");
        }
        const auto* collider = pick->get_component<platform::Collider>();
        // Projecting the collider's centre puts the click where the bubble is seen; when there is
        // no such point on the view, the step waits for one.
        const auto at = project_point(*view.camera, pick->to_world(collider->center()));
        if (!at) {
            return patient(step, view, "the bubble " + pick->name() + " in view");
        }
        host.click({at->x, at->y});
        input = true;
        return true;
    }
    case Command::Key:
        host.key(step.name);
        input = true;
        return true;
    case Command::Pad:
        host.pad(step.name);
        input = true;
        return true;
    case Command::FocusLost:
    case Command::FocusGained:
        host.focus(step.command == Command::FocusGained);
        input = true;
        return true;
    case Command::Screenshot:
        host.screenshot(step.name);
        input = true; // the frame is taken as it is now: later steps wait for the next one
        return true;
    case Command::Quit:
        host.quit();
        // Skipping to the end makes finished() true, so no later step runs; run() checks next_
        // before advancing it, which keeps it from passing the end.
        next_ = steps_.size();
        return true;
    }
    return true;
}

void ScriptRunner::run(const ScriptView& view, ScriptHost& host) {
    while (!finished()) {
        bool input = false;
        if (!perform(steps_[next_], view, host, input)) {
            // started_ is kept here, so the wait carries on from the same moment when the next
            // frame calls again.
            return;
        }
        started_.reset();
        if (next_ < steps_.size()) {
            ++next_;
        }
        // The view was taken before this input, so a following step would judge a picture the
        // input may have changed.
        if (input) {
            return;
        }
    }
}

} // namespace window

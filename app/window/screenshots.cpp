/*
 * Turns the journal's camera and scene effects into numbered picture names, queues them with the
 * names asked for directly, and hands each to the caller's save function once a frame is drawn.
 */
#include "app/window/screenshots.hpp"

#include <algorithm>
#include <cstdio>

namespace window {

void Screenshots::on_effect(const platform::Effect& effect) {
    if (!every_view_ || dir_.empty() ||
        (effect.kind != platform::EffectKind::CameraEnabled && effect.kind != platform::EffectKind::SceneLoaded)) {
        return;
    }
    char number[16];
    // The counter goes up before it is printed, so the first view is 0001; a scene with the detail
    // "Main Menu" then becomes 0001-scene-Main_Menu.
    std::snprintf(number, sizeof number, "%04d", ++views_);
    std::string name = std::string(number) +
                       (effect.kind == platform::EffectKind::SceneLoaded ? "-scene-" : "-camera-") +
                       (effect.detail.empty() ? effect.subject : effect.detail);
    std::replace(name.begin(), name.end(), ' ', '_');
    names_.push_back(std::move(name));
}

void Screenshots::take(const Save& save, const Log& log) {
    for (const std::string& name : names_) {
        if (dir_.empty()) {
            if (!warned_) {
                log("Screenshots are not saved without --screenshot-dir");
                warned_ = true;
            }
            continue;
        }
        const std::string path = dir_ + "/" + name + ".bmp";
        const std::string error = save(path);
        if (!error.empty()) {
            log("Could not save the screenshot " + path + ": " + error);
        }
    }
    // Names go even when saving failed, so pending() turns false and no picture is retried.
    names_.clear();
}

} // namespace window

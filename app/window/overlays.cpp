#include "app/window/overlays.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace window {

namespace {

/// Shake amplitude of each kind of pulse, as a fraction of the picture's height.
float amplitude(std::string_view kind) {
    if (kind == platform::to_string(platform::HapticKind::MediumImpact)) {
        return 0.016f;
    }
    if (kind == platform::to_string(platform::HapticKind::LightImpact)) {
        return 0.010f;
    }
    return 0.005f; // selection
}

} // namespace

void Overlays::on_effect(const platform::Effect& e) {
    switch (e.kind) {
    case platform::EffectKind::AdRequested:
        interstitial_until_ = e.time + kInterstitialTime;
        ++interstitials_;
        break;
    case platform::EffectKind::Haptic:
        shake_from_ = e.time;
        shake_amount_ = amplitude(e.detail);
        break;
    case platform::EffectKind::ParticlesPlayed:
        particles_.insert_or_assign(e.subject, e.time);
        break;
    default:
        break;
    }
}

void Overlays::shared(std::string_view subject, std::string_view text, double now) {
    share_subject_ = subject;
    share_text_ = text;
    share_until_ = now + kShareNoteTime;
    if (clipboard_) {
        clipboard_(text);
    }
}

double Overlays::interstitial_left(double now) const {
    return interstitial_showing(now) ? interstitial_until_ - now : 0.0;
}

Point2 Overlays::shake(double now) const {
    const double t = now - shake_from_;
    if (shake_from_ < 0 || t < 0 || t >= kShakeTime) {
        return {};
    }
    const float fade = 1.0f - static_cast<float>(t / kShakeTime);
    const auto phase = static_cast<float>(t * 2.0 * std::numbers::pi * 28.0);
    return {shake_amount_ * fade * std::sin(phase), shake_amount_ * fade * std::cos(phase * 1.3f)};
}

ScareLook scare_look(std::optional<double> since, double now) {
    if (!since || now < *since) {
        return {};
    }
    namespace scare = app::scare;
    const double t = now - *since;
    ScareLook look;
    look.on = true;
    const auto k = static_cast<float>(std::min(1.0, t / scare::kLunge));
    look.scale = scare::kSmall + (scare::kBeyond - scare::kSmall) * k * k; // it speeds up at the player
    look.flash = t < scare::kFlash ? 1.0f - static_cast<float>(t / scare::kFlash) : 0.0f;
    if (t < scare::kShake) {
        const float fade = 1.0f - static_cast<float>(t / scare::kShake);
        const auto phase = static_cast<float>(t * 2.0 * std::numbers::pi * 23.0);
        look.shake = {0.05f * fade * std::sin(phase), 0.04f * fade * std::cos(phase * 1.7f)};
    }
    return look;
}

void WindowShareSheet::share(std::string_view subject, std::string_view text) {
    overlays_.shared(subject, text, engine_.time());
}

} // namespace window

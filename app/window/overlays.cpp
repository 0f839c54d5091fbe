#include "app/window/overlays.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

Point2 Overlays::shake(double now, Motion motion) const {
    const double t = now - shake_from_;
    if (motion == Motion::Reduced || shake_from_ < 0 || t < 0 || t >= kShakeTime) {
        return {};
    }
    const float fade = 1.0f - static_cast<float>(t / kShakeTime);
    const auto phase = static_cast<float>(t * 2.0 * std::numbers::pi * 28.0);
    return {shake_amount_ * fade * std::sin(phase), shake_amount_ * fade * std::cos(phase * 1.3f)};
}

ScareLook scare_look(std::optional<double> since, double now, Motion motion) {
    if (!since || now < *since) {
        return {};
    }
    namespace scare = app::scare;
    if (motion == Motion::Reduced) {
        ScareLook still;
        still.on = true;
        still.scale = scare::kRest;
        return still;
    }
    const double t = now - *since;
    constexpr double kTau = 2.0 * std::numbers::pi;
    ScareLook look;
    look.on = true;
    if (t < scare::kLunge) {
        const auto k = static_cast<float>(t / scare::kLunge);
        look.scale = scare::kSmall + (scare::kBeyond - scare::kSmall) * k * k; // it speeds up at the player
    } else {
        // Back into the picture, then breathing there.
        const auto k = static_cast<float>(std::min(1.0, (t - scare::kLunge) / scare::kSettle));
        const float back = k * k * (3.0f - 2.0f * k);
        const auto breath = static_cast<float>(std::sin(kTau * scare::kBreathHz * (t - scare::kLunge)));
        const float rest = scare::kRest * (1.0f + scare::kBreath * breath);
        look.scale = scare::kBeyond + (rest - scare::kBeyond) * back;
    }
    look.flash = t < scare::kFlash ? 1.0f - static_cast<float>(t / scare::kFlash) : 0.0f;
    const float fade = t < scare::kShake ? 1.0f - static_cast<float>(t / scare::kShake) : 0.0f;
    const auto phase = static_cast<float>(t * kTau * 23.0);
    const float hard = fade * fade;
    look.shake = {(0.05f * hard + scare::kTremor * (1.0f - hard)) * std::sin(phase),
                  (0.04f * hard + scare::kTremor * (1.0f - hard)) * std::cos(phase * 1.7f)};
    look.glow = 1.0f - scare::kPulseDepth *
                           static_cast<float>(0.5 - 0.5 * std::cos(kTau * scare::kPulseHz * t));
    // The light catches now and then: a fixed scramble of the flicker's slot, so a scare
    // replayed on the same clock flickers the same.
    const auto slot = static_cast<std::uint32_t>(t * scare::kFlickerRate);
    const std::uint32_t h = (slot * 2654435761u) >> 28; // 0…15
    look.dim = t >= scare::kLunge + scare::kSettle && h < 4 ? scare::kFlickerDim : 0.0f;
    return look;
}

ScareLook wave_look(std::optional<double> since, double now, Motion motion) {
    if (!since || now < *since) {
        return {};
    }
    const double t = now - *since;
    const double turn = std::sin(2.0 * std::numbers::pi * app::scare::kWaveHz * t);
    ScareLook look;
    look.on = true;
    look.scale = app::scare::kWaveScale;
    if (motion == Motion::Reduced) {
        look.sway = {0.0f, app::scare::kWaveDrop};
        return look;
    }
    look.sway = {app::scare::kWaveSway * static_cast<float>(turn),
                 app::scare::kWaveDrop - app::scare::kWaveHop * static_cast<float>(std::fabs(turn))};
    // The hand goes up and down twice to each sway: a wave.
    look.wag = app::scare::kWaveWag *
               static_cast<float>(0.5 - 0.5 * std::cos(4.0 * std::numbers::pi * app::scare::kWaveHz * t));
    return look;
}

AnswerPop answer_pop(const std::optional<app::Answered>& given, double now, Motion motion) {
    if (!given || now < given->at || now >= given->at + kPopTime) {
        return {};
    }
    AnswerPop pop;
    pop.on = true;
    const auto t = static_cast<float>((now - given->at) / kPopTime);
    pop.t = t;
    // The bubble swells at once, then settles a little while it is read.
    constexpr float kSwell = 0.15f, kSwollen = 1.4f, kSettled = 1.2f;
    if (motion == Motion::Reduced) {
        pop.disc = kSettled;
        pop.disc_alpha = 1.0f;
        return pop; // no sparks, no ring
    }
    const float out = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t); // fast, then slowing
    pop.disc = t < kSwell ? 1.0f + (kSwollen - 1.0f) * std::sin(t / kSwell * std::numbers::pi_v<float> / 2)
                          : kSwollen - (kSwollen - kSettled) * (t - kSwell) / (1.0f - kSwell);
    constexpr float kFadeFrom = 0.6f; // of the pop: the bubble is read until then
    pop.disc_alpha = t < kFadeFrom ? 1.0f : 1.0f - (t - kFadeFrom) / (1.0f - kFadeFrom);
    pop.sparks = 1.0f + 1.8f * out;
    pop.spark_size = 0.2f * (1.0f - t);
    pop.ring = 1.0f + 1.5f * out;
    pop.ring_width = 0.25f * (1.0f - t);
    pop.alpha = 1.0f - t;
    return pop;
}

void ScoreCounter::seen(int score, double now) {
    if (score == to_) {
        return;
    }
    if (score > to_) {
        from_ = look(now).shown; // a count under way goes on from where it stands
        since_ = now;
    } else {
        from_ = score;
        since_ = -1;
    }
    to_ = score;
}

ScoreLook ScoreCounter::look(double now, Motion motion) const {
    ScoreLook look;
    look.shown = to_;
    const double t = now - since_;
    if (motion == Motion::Reduced || since_ < 0 || t < 0 || t >= kBumpTime) {
        return look;
    }
    const float count = static_cast<float>(std::min(1.0, t / kCountTime));
    // Each number shows for its share of the count; the first new one at once.
    look.shown = from_ + static_cast<int>(std::ceil(static_cast<float>(to_ - from_) * count));
    // Up at once, then back down in a little overshooting bounce.
    const auto k = static_cast<float>(t / kBumpTime);
    constexpr float kBump = 0.45f; // larger at the bump's top
    look.scale = 1.0f + kBump * std::sin(k * std::numbers::pi_v<float>) * (1.0f - k);
    look.glow = 1.0f - k;
    return look;
}

std::string with_number(std::string_view text, int shown) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    if (digits == 0) {
        return std::string(text);
    }
    return std::to_string(shown) + std::string(text.substr(digits));
}

void add_final_score(const app::Moments& moments, const Viewport& viewport, std::vector<UiItem>& ui) {
    if (!moments.final_score || moments.final_score->shown || moments.final_score->text.empty()) {
        return;
    }
    const app::FinalScore& score = *moments.final_score;
    UiItem item;
    item.kind = UiKind::Text;
    item.object = score.label;
    item.scale = score.scale;
    item.rect = place(score.rect, score.scale, viewport);
    item.text = score.text; // the model's, which holds until the next tick
    if (const auto* label = score.label != nullptr ? score.label->get_component<platform::UIText>() : nullptr) {
        item.step = label->step(); // on the scale as the win panel's own label is
    }
    ui.push_back(item);
}

PixelRect scare_face_rect(const PixelRect& face, const Viewport& picture, const ScareLook& look) {
    const Point2 c{picture.x + picture.width / 2, picture.y + picture.height / 2};
    return {c.x + (face.x - c.x) * look.scale + look.sway.x * picture.width,
            c.y + (face.y - c.y) * look.scale + look.sway.y * picture.height,
            face.width * look.scale, face.height * look.scale};
}

platform::Color scare_glow(platform::Color red, const ScareLook& look) {
    const auto dim = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * look.glow));
    };
    return {dim(red.r), dim(red.g), dim(red.b), red.a};
}

Viewport shaken_picture(const Viewport& picture, Point2 shake, const ScareLook& look) {
    Viewport shaken = picture;
    shaken.x += (shake.x + look.shake.x) * picture.height;
    shaken.y += (shake.y + look.shake.y) * picture.height;
    return shaken;
}

void put_scare_look(std::vector<UiItem>& ui, const platform::GameObject* face, const Viewport& shaken,
                    const ScareLook& look) {
    if (!look.on || face == nullptr) {
        return;
    }
    // The face lunges at the player about the middle of the picture; the red behind it throbs.
    for (UiItem& item : ui) {
        if (item.object == face) {
            item.rect = scare_face_rect(item.rect, shaken, look);
        } else if (item.object->parent() == face) {
            // What the face holds (gentle mode's hand) goes with it, and waves.
            item.rect = scare_face_rect(item.rect, shaken, look);
            item.rect.y -= look.wag * shaken.height;
        } else if (item.object == face->parent() && item.kind == UiKind::Fill) {
            item.color = scare_glow(item.color, look);
        }
    }
}

void WindowShareSheet::share(std::string_view subject, std::string_view text) {
    overlays_.shared(subject, text, engine_.time());
}

} // namespace window

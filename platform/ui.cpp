/*
 * Changes what UI components hold and reports each change to the engine through record. The
 * setters store first and record the stored value, without comparing, so setting the same text
 * twice records twice. A button press is split in two: takes_press decides, press_now acts without
 * asking it.
 */
#include "platform/ui.hpp"

#include "platform/animator.hpp"
#include "platform/engine.hpp"


namespace platform {

void UIText::set_text(std::string text) {
    text_ = std::move(text);
    engine().record(EffectKind::TextSet, game_object(), text_);
}

void Button::set_label(std::string label) {
    label_ = std::move(label);
    engine().record(EffectKind::TextSet, game_object(), label_);
}

void Text3D::set_text(std::string text) {
    text_ = std::move(text);
    engine().record(EffectKind::TextSet, game_object(), text_);
}

void UIImage::set_sprite(std::shared_ptr<const Sprite> sprite) {
    sprite_ = std::move(sprite);
    // A null sprite is recorded under an empty name.
    engine().record(EffectKind::SpriteSet, game_object(), sprite_ ? sprite_->name : "");
}

void UIImage::set_color(Color color) {
    color_ = color;
    engine().record(EffectKind::ColorSet, game_object(), {}, color);
}

bool Button::takes_press() const {
    // The 0 test keeps a never-pressed button usable while the engine's frame is 0.
    if (pressed_in_frame_ != 0 && pressed_in_frame_ == engine().frame()) {
        return false;
    }
    // Starts at the button's own object, so one leaving Animator on any ancestor blocks the press.
    for (const GameObject* o = &game_object(); o != nullptr; o = o->parent()) {
        for (const auto& c : o->components()) {
            const auto* animator = dynamic_cast<const Animator*>(c.get());
            if (animator != nullptr && animator->leaving()) {
                return false;
            }
        }
    }
    return true;
}

void Button::press_now() {
    // Stamped before the bindings run, so takes_press already refuses while they execute.
    pressed_in_frame_ = engine().frame();
    engine().record(EffectKind::ButtonPressed, game_object(), label_);
    // Bindings are copied: an operation may rebuild this button's object.
    const std::vector<ButtonBinding> bindings = bindings_;
    for (const ButtonBinding& b : bindings) {
        GameObject* target = b.target.get();
        // Checked per binding: earlier ones have already run when this throws.
        if (target == nullptr) {
            throw ConfigError("button \"" + label_ + "\" is bound to an object that is gone");
        }
        engine().invoke(*target, b.operation, b.argument);
    }
}

void ParticleEffect::play() {
    started_at_ = engine().time();
    engine().record(EffectKind::ParticlesPlayed, game_object());
}

bool ParticleEffect::is_playing() const {
    // Negative means never played. The end is exclusive: started at 2.0 for 1.0, it has stopped at
    // 3.0.
    return started_at_ >= 0 && engine().time() - started_at_ < duration_;
}

} // namespace platform

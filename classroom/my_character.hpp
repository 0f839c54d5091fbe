#pragma once
// MyCharacter, on each of the 35 answer bubbles: the tap handler that counts, judges and stages
// an answer, and the wrong-answer reaction. The verdict is the bubble's tag, set when the
// bubbles were filled: "TrueAnswer" or "FalseAnswer". A bubble with neither tag still counts as
// answered, without a verdict.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace game {

class Gmanager;

/// Badge colours of the verdict.
inline constexpr platform::Color kRightColor{34, 250, 0, 255};
inline constexpr platform::Color kWrongColor{255, 23, 0, 255};
/// The tick and cross, drawn over either badge colour.
inline constexpr platform::Color kMarkInk{15, 10, 10, 255};

class MyCharacter final : public platform::Component {
public:
    std::shared_ptr<const platform::Sprite> tick;
    std::shared_ptr<const platform::Sprite> cross;
    platform::Ref<platform::GameObject> Character{"Character"};
    platform::Ref<platform::GameObject> Question_Result{"Question_Result"};
    platform::Ref<platform::GameObject> _Camera{"_Camera"};
    /// The question after this bubble's: N + 1 on the bubbles of question N (1 to 6), 0 on 7.
    std::int32_t next_question = 0;

    /// The wrong-answer reaction for the question just answered.
    void ManageFail();
    std::span<const platform::Operation> operations() const override;

    /// True while this bubble's wrong answer is shown by the throw gag.
    bool throwing() const { return _throw; }

protected:
    /// Finds the controller when the bubble first becomes active: inside the call that reveals
    /// its group, so no tap can reach the bubble before it knows the controller.
    void on_created() override;
    void on_tap() override;

private:
    platform::Ref<Gmanager> _GMANAGER{"_GMANAGER", platform::Need::Optional};
    bool _throw = false;
};

} // namespace game

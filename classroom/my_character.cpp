/*
 * Turns a tap on an answer bubble into a verdict, a reaction and the hand-over to what follows.
 * The tap raises the class-wide counters in Gmanager, and the bubble's tag picks the right or
 * wrong branch. A wrong answer goes through ManageFail, which also decides whether the reaction
 * camera is used. Both branches then meet to hide the question and either end the round or offer
 * the skip.
 */
#include "classroom/my_character.hpp"

#include "classroom/gmanager.hpp"
#include "classroom/question_plan.hpp"
#include "classroom/wiring.hpp"
#include "platform/engine.hpp"
#include "reactions/character.hpp"

namespace game {

using platform::GameObject;
using platform::HapticKind;

// on_tap uses the controller without a check, so a scene lacking the canvas has to stop here.
void MyCharacter::on_created() {
    GameObject* canvas = engine().find("Canvas");
    if (canvas == nullptr) {
        throw platform::ConfigError("there is no object named \"Canvas\" with the Gmanager");
    }
    _GMANAGER = canvas->require_component<Gmanager>();
}

std::span<const platform::Operation> MyCharacter::operations() const {
    static constexpr platform::Operation kOps[] = {
        platform::op<&MyCharacter::ManageFail>("ManageFail")};
    return kOps;
}

void MyCharacter::on_tap() {
    Gmanager& g = *_GMANAGER;
    // Counted before judging, because the plan and the last-question test below take the number of
    // the question just answered: the third tap raises 2 to 3.
    ++Gmanager::question;
    const std::string tag = game_object().tag();
    engine().log(tag);
    GameObject& teacher = *Character;
    platform::Animator& sub = *teacher.require_component<character>().subcharacter;

    if (tag == "TrueAnswer") {
        engine().haptic(HapticKind::Selection);
        ++Gmanager::score;
        g.UI_Score();
        Question_Result->set_active(true);
        Question_Result->require_component<platform::UIImage>().set_color(kRightColor);
        Question_Result->child(0).require_component<platform::UIImage>().set_sprite(tick);
        if (question_plan(Gmanager::question).reacts) {
            carry_on(*this, [&] { g.Party(); }); // the dance goes on without its music
            // A "backtoidle" still pending on either animator could cut the new reaction short.
            clear_trigger(teacher, "backtoidle");
            sub.clear_trigger("backtoidle");
            set_trigger(teacher, "dab");
        }
    }
    if (tag == "FalseAnswer") {
        engine().haptic(HapticKind::MediumImpact);
        ++Gmanager::mistakes;
        g.UI_Mistake();
        clear_trigger(teacher, "backtoidle");
        sub.clear_trigger("backtoidle");
        Question_Result->set_active(true);
        Question_Result->require_component<platform::UIImage>().set_color(kWrongColor);
        Question_Result->child(0).require_component<platform::UIImage>().set_sprite(cross);
        // The answer is judged whatever the reaction meets: it still hides and moves on.
        carry_on(*this, [&] { ManageFail(); });
    }

    // Stored before the calls below, so they already see the new value: 4 after question 3, 0
    // after question 7.
    Gmanager::next_question = next_question;
    g.Hide_This_Question();
    if (last_question_answered(Gmanager::question)) {
        g.GameOver();
        return;
    }
    g.ShowSkipPanel();
    // Relies on ManageFail having run first: a throw leaves the cameras to ManageThrow.
    if (!_throw) {
        enable_camera(*_Camera, true);
        // With no main camera on there is nothing to switch off; the reaction camera is on.
        if (platform::Camera* main = engine().main_camera()) {
            main->set_enabled(false);
        }
    }
}

void MyCharacter::ManageFail() {
    Gmanager& g = *_GMANAGER;
    const QuestionPlan plan = question_plan(Gmanager::question);
    if (plan.reacts) {
        g.WrongAnswer->play();
    }
    switch (plan.wrong) {
    case WrongReaction::RulerSlap:
        _throw = false;
        set_trigger(*Character, "ruler_slap");
        g.ManageLaugh(*Character);
        break;
    case WrongReaction::Broom:
        _throw = false;
        set_trigger(*Character, "broom");
        g.ManageLaugh(*Character);
        break;
    case WrongReaction::Throw:
        _throw = true;
        g.ManageThrow(*Character);
        break;
    case WrongReaction::None: break;
    }
}

} // namespace game

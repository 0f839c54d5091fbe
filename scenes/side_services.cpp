/*
 * Equips the classroom canvas with its advertising, sharing and review-check components as it is
 * built, passing each one the settings it needs.
 */
#include "scenes/side_services.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "scenes/scene_kit.hpp"
#include "screens/ad_manager.hpp"
#include "screens/share_app.hpp"
#include "screens/show.hpp"

namespace scenes {

void add_classroom_side_services(platform::Engine& engine, platform::GameObject& canvas,
                                 platform::GameObject& main_menu_panel,
                                 const GameSettings& settings) {
    canvas.add_component<game::AdManager>(settings.ad_game_id);

    auto& share = canvas.add_component<game::ShareApp>();
    share.store_link = settings.store_link;
    // The button sits on the menu panel but acts on the canvas, where ShareApp was just added; the
    // operation is named by text, so a rename must reach this line too.
    add_button(engine, main_menu_panel, "ShareButton", "Share", {520, 580, 290, 80}, 'h', canvas,
               "Share_App");

    // The review-status check: one request per classroom start.
    canvas.add_component<game::Show>(settings.review_scheme, settings.review_host);
}

} // namespace scenes

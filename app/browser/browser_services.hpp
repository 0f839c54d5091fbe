#pragma once
// What the game gets from the browser when it runs in a page: where the preferences are kept,
// how the review status is asked for, and the settings the page's address carries. The page's
// start-up (app/browser/page_main.cpp) asks for each once, before the first frame.

#include "app/game/options.hpp"
#include "app/model/choices_file.hpp"
#include "app/model/record_store.hpp"
#include "platform/prefs_store.hpp"
#include "platform/web_request.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app::browser {

/// The store the player's preferences live in for this page (IndexedDB, loaded before main()
/// runs); its lines, such as a save's confirmation or a failed sync, go to `log`.
std::unique_ptr<platform::PrefsStore> make_prefs_store(platform::LogLineFn log);

/// The store the player's record lives in for this page: its own IndexedDB entry beside the
/// preferences', loaded with them.
std::unique_ptr<RecordStore> make_record_store(platform::LogLineFn log);

/// The store the player's choices live in for this page: their own IndexedDB entry beside the
/// preferences', loaded with them.
std::unique_ptr<ChoicesStore> make_choices_store(platform::LogLineFn log);

/// The client the review status is asked for with.
std::unique_ptr<platform::WebClient> make_web_client();

/// The page's query string (without the '?', e.g. "seed=7&mute=1") as the game's options, as
/// the command line would give them. A value the game does not take leaves `error` saying so,
/// in one line for the player, and gives the options of the rest; `error` is left empty
/// otherwise.
Options options_from_query(std::string_view query, std::string& error);

} // namespace app::browser

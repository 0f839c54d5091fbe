#pragma once
// ShareApp opens the phone's share sheet with the game's invitation: a fixed subject, and a
// fixed sentence with the store page link on the line below it. The link is a setting; nothing
// else in the text depends on the player or the round.

#include "platform/component.hpp"

#include <span>
#include <string>
#include <string_view>

namespace game {

inline constexpr std::string_view kShareSubject = "Gremble Quillon Scary School";
inline constexpr std::string_view kShareSentence =
    "Hey, Check out this Gremble Scary School Game!,";

class ShareApp final : public platform::Component {
public:
    /// The game's store page, put under the sentence (a setting).
    std::string store_link;

    /// Opens the share sheet with the subject and the sentence, a line break, the link.
    void Share_App();

    std::span<const platform::Operation> operations() const override;
};

} // namespace game

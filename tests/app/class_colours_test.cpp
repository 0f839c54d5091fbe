// Each answer's colour on the phones and the big screen's tally is its bubble's colour: the
// bubbles' colours go by their place in the group and their keys by where the camera sees
// them, so the round sends each key's colour with the question, as the classroom stands then.

#include "class_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace {

using tests::ClassRun;

/// The round's teacher, and a look at the bubbles of each question as it is asked.
class Watching final : public app::InputSource {
public:
    explicit Watching(ClassRun& run) : run_(run) {}
    bool poll(app::Host& host) override {
        const bool more = run_.source.poll(host);
        const class_mode::ClassView& v = run_.round.view();
        if (v.phase == class_mode::ClassView::Phase::Question && !colours.count(v.question)) {
            std::array<int, 5> by_key{};
            for (const app::ModelBubble& b : host.model().bubbles) {
                if (b.question == v.question && b.key >= 1 && b.key <= 5) {
                    by_key[static_cast<std::size_t>(b.key - 1)] = b.place - 1;
                }
            }
            colours[v.question] = by_key;
            shown[v.question] = v.colours;
        }
        return more;
    }
    std::map<int, std::array<int, 5>> colours; ///< each key's bubble colour, as the classroom stood
    std::map<int, std::array<int, 5>> shown;   ///< the big screen's view of them

private:
    ClassRun& run_;
};

TEST(ClassColours, EachKeysColourIsItsBubblesAsTheClassroomStandsWhenAsked) {
    ClassRun run({tests::join(1, "A")}, 2.0, 5);
    Watching watching(run);
    app::run_host(run.host, &watching);
    ASSERT_EQ(watching.colours.size(), 7u) << "every question asked";
    const std::regex question(R"re(^\{"type":"question","question":([0-9]),.*"colours":\[([0-4]),([0-4]),([0-4]),([0-4]),([0-4])\])re");
    int sent = 0;
    bool some_not_in_key_order = false;
    for (const auto& s : run.link.sent) {
        std::smatch m;
        if (!std::regex_search(s.message, m, question)) {
            continue;
        }
        const int q = std::stoi(m[1]);
        SCOPED_TRACE("question " + std::to_string(q));
        std::array<int, 5> colours{};
        for (std::size_t k = 0; k < 5; ++k) {
            colours[k] = std::stoi(m[k + 2]);
        }
        EXPECT_EQ(colours, watching.colours[q]);
        EXPECT_EQ(watching.shown[q], watching.colours[q]) << "the tally's bars as the phones' buttons";
        some_not_in_key_order |= colours != std::array<int, 5>{0, 1, 2, 3, 4};
        ++sent;
    }
    EXPECT_EQ(sent, 7);
    EXPECT_TRUE(some_not_in_key_order) << "a classroom whose camera keeps the places in key order tests nothing";
}

} // namespace

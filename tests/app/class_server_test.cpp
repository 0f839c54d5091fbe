// The class server on 127.0.0.1, a port of the kernel's choosing, with phones of the test's own.
// Each bad input is followed by a well-behaved pupil who still gets in and answers: the class
// goes on. The room's counts (guesses, messages a second) go by a clock the test moves; only
// the connection deadlines run on real time, shortened, and are waited for by reading.

#include "app/class_mode/class_page.hpp"
#include "app/class_mode/class_server_limits.hpp"
#include "tests/app/class_client.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <thread>

namespace class_mode {
namespace {

using class_test::Frame;
using class_test::RawClient;
using namespace std::chrono_literals;

// The guesses in the tests below must differ from this code, or they would count as joins.
constexpr const char* kRoom = "4821";

// A ClassEvent as one line, so a journal of them compares as text.
std::string line(const ClassEvent& event) {
    if (const auto* joined = std::get_if<PupilJoined>(&event)) {
        return "joined " + std::to_string(joined->pupil) + " " + joined->name + (joined->again ? " again" : "");
    }
    if (const auto* left = std::get_if<PupilLeft>(&event)) {
        return "left " + std::to_string(left->pupil);
    }
    // The alternative left after the two above. If ClassEvent gains another one, std::get throws
    // here instead of writing a wrong line.
    const auto& answer = std::get<PupilAnswer>(event);
    return "answer " + std::to_string(answer.pupil) + " q" + std::to_string(answer.question) + " k" +
           std::to_string(answer.key);
}

int port_of(const ClassServer& server) {
    const std::string address = server.addresses().at(0);
    return std::stoi(address.substr(address.rfind(':') + 1));
}

// Tests call start() themselves rather than having SetUp do it, so that each can set its own
// options and limits before the server exists.
class ClassServerTest : public ::testing::Test {
protected:
    // Bind address, port, room code and clock are set here whatever the caller passed; the other
    // options and limits stay as given. Port 0 lets the kernel pick a free one, so test runs side
    // by side do not collide, and port_ then holds the real one.
    void start(ClassServerOptions options = {}, ServerLimits limits = {}) {
        options.bind = "127.0.0.1";
        options.port = 0;
        options.room_code = kRoom;
        limits.now = [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clock_ms_.load())); };
        std::string error;
        server_ = start_class_server_with(options, limits, error);
        ASSERT_TRUE(server_) << error;
        port_ = port_of(*server_);
    }
    void TearDown() override {
        // The pointer is null when a test has already let its server go. Stopping here matters
        // because fields are destroyed in reverse order: clock_ms_ would go before server_, whose
        // clock reads it.
        if (server_) {
            server_->stop();
        }
    }
    // Nothing else moves this clock, so whatever happens between two calls falls in the same
    // instant for the room's counts.
    void advance(std::chrono::milliseconds by) { clock_ms_ += by.count(); }

    /// The events until `count` have come (or the patience is out), as lines.
    std::vector<std::string> events(std::size_t count) {
        // The wait runs on the real clock, because the test's own stands still and would never end
        // it. Events are taken in batches, so the result can hold more than `count` lines, and it
        // holds fewer when the time runs out. Comparing the whole vector catches both.
        const auto until = std::chrono::steady_clock::now() + class_test::kPatience;
        while (journal_.size() < count && std::chrono::steady_clock::now() < until) {
            for (const auto& event : server_->take_events()) {
                journal_.push_back(line(event));
            }
            if (journal_.size() < count) {
                std::this_thread::sleep_for(1ms); // polling the game thread's door, as a frame would
            }
        }
        std::vector<std::string> out;
        // Leaves the journal empty, so the next call reports only what came after this one.
        out.swap(journal_);
        return out;
    }

    // Held by pointer so that a test can hang up in the middle with reset().
    std::unique_ptr<RawClient> phone() { return std::make_unique<RawClient>(port_); }

    /// A pupil who joins and answers, and whose answer reaches the game: the class goes on.
    void expect_class_goes_on(const std::string& name = "Still here") {
        // The name goes into the JSON unescaped and must come back unchanged, so it has to be
        // plain and not yet taken. A second pupil called "Still here" would be numbered and never
        // matched below. The phone is local and hangs up on return.
        auto pupil = phone();
        const std::string reply = pupil->join(kRoom, "\"name\":\"" + name + "\"");
        ASSERT_NE(reply.find("\"type\":\"joined\""), std::string::npos) << reply;
        pupil->send_text(R"({"type":"answer","question":2,"key":4})");
        // Whatever the bad input left behind comes first; then this pupil's join and answer.
        const auto until = std::chrono::steady_clock::now() + class_test::kPatience;
        // Stays empty until the join is seen, so an answer counts only after its own join. For
        // pupil 3 the line waited for is "answer 3 q2 k4". Events read here are dropped and do not
        // show up in a later events().
        std::string id;
        while (std::chrono::steady_clock::now() < until) {
            for (const auto& event : server_->take_events()) {
                if (const auto* joined = std::get_if<PupilJoined>(&event); joined && joined->name == name) {
                    id = std::to_string(joined->pupil);
                } else if (!id.empty() && line(event) == "answer " + id + " q2 k4") {
                    return;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
        ADD_FAILURE() << name << " joined (" << id << ") but their answer did not reach the game";
    }

    static std::string token_of(const std::string& joined) {
        // Nine is the length of "token":" with its quotes, and the token is the 32 characters
        // after it. A reply without one gives an empty string, which the size check in the joining
        // test catches.
        const auto at = joined.find("\"token\":\"");
        return at == std::string::npos ? "" : joined.substr(at + 9, 32);
    }

    std::unique_ptr<ClassServer> server_;
    int port_ = 0;
    // Atomic, so the server may read it from a thread of its own while the test moves it. It
    // starts 1000 seconds in, so a time one minute back is still above zero.
    std::atomic<long long> clock_ms_{1'000'000};
    std::vector<std::string> journal_;
};

// --- the page and the door ---------------------------------------------------------------------

TEST_F(ClassServerTest, ServesThePagesFilesFromItsTableAndNothingElse) {
    start();
    // Goes through the server's own table, so a file added to the page is tested without a change
    // here.
    for (const PageFile& file : class_page_files()) {
        SCOPED_TRACE(std::string(file.path));
        const std::string response = phone()->get(file.path);
        EXPECT_EQ(response.substr(0, 15), "HTTP/1.1 200 OK");
        EXPECT_NE(response.find("Content-Type: " + std::string(file.content_type)), std::string::npos);
        EXPECT_NE(response.find("X-Content-Type-Options: nosniff"), std::string::npos);
        // The body starts four bytes after the start of the blank line that ends the headers, and
        // must match to the last byte.
        EXPECT_EQ(response.substr(response.find("\r\n\r\n") + 4), file.body);
    }
    const bool has_index = std::any_of(class_page_files().begin(), class_page_files().end(),
                                       [](const PageFile& file) { return file.path == "/index.html"; });
    // The root stands for /index.html, so the status expected depends on whether the table holds
    // that file.
    EXPECT_EQ(phone()->get("/").substr(0, 12), has_index ? "HTTP/1.1 200" : "HTTP/1.1 404");

    // Near misses of real paths, plain and percent-encoded climbs out of the directory, and files
    // that exist on disk. They get a 404 because a path must equal one in the table.
    const char* not_ours[] = {"/nope", "/../CMakeLists.txt", "/index.html/", "//index.html", "/page/index.html",
                              "/app/class_mode/class_server.cpp", "/%2e%2e/etc/passwd", "/etc/passwd", "*"};
    for (const char* path : not_ours) {
        SCOPED_TRACE(path);
        EXPECT_EQ(phone()->get(path).substr(0, 12), "HTTP/1.1 404");
    }
    auto poster = phone();
    // Another method on a path gets 405, not the 404 of an unknown path.
    EXPECT_EQ(poster->request("POST / HTTP/1.1\r\nHost: " + poster->own_host() + "\r\nContent-Length: 0\r\n\r\n")
                  .substr(0, 12),
              "HTTP/1.1 405");
    // Two requests on one connection, as a phone's browser sends them.
    auto keep = phone();
    EXPECT_EQ(keep->get("/nope").substr(0, 12), "HTTP/1.1 404");
    // The second reply shows that a 404 leaves the connection open.
    EXPECT_EQ(keep->get("/nope").substr(0, 12), "HTTP/1.1 404");
    expect_class_goes_on();
}

TEST_F(ClassServerTest, UpgradesOnlyForTheHostsOwnPage) {
    start();
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    struct Row {
        const char* name;
        std::string origin;
        std::string host;
        const char* status;
    };
    const Row rows[] = {
        {"its own page", "http://" + host, host, "HTTP/1.1 101 Switching Protocols"},
        {"no Origin", "", host, "HTTP/1.1 403 Forbidden"},
        {"another site", "http://quiz.example", host, "HTTP/1.1 403 Forbidden"},
        {"another port", "http://127.0.0.1:1", host, "HTTP/1.1 403 Forbidden"},
        {"https", "https://" + host, host, "HTTP/1.1 403 Forbidden"},
        {"a page opened from a file", "null", host, "HTTP/1.1 403 Forbidden"},
        {"a name for the host (DNS rebinding)", "http://evil.example:" + std::to_string(port_),
         "evil.example:" + std::to_string(port_), "HTTP/1.1 403 Forbidden"},
        {"Origin ours but Host not", "http://" + host, "localhost:" + std::to_string(port_),
         "HTTP/1.1 403 Forbidden"},
        {"Origin with a path", "http://" + host + "/x", host, "HTTP/1.1 403 Forbidden"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(phone()->upgrade(row.origin, row.host), row.status);
    }
    auto plain = phone();
    // A plain request for the socket's path has no upgrade in it, so it is a bad request and not
    // an unknown page.
    EXPECT_EQ(plain->get("/ws").substr(0, 12), "HTTP/1.1 400");
    expect_class_goes_on();
}

// --- joining -----------------------------------------------------------------------------------

TEST_F(ClassServerTest, JoinsGiveANameInTheRoomAndATokenThatBringsThePupilBack) {
    start();
    auto ana = phone();
    // The fields are passed as raw JSON, so a test can leave one out or send one that is wrong.
    // The spaces around the name are trimmed in the reply.
    const std::string joined = ana->join(kRoom, R"("name":"  Ana ")");
    // 34 characters reach just into the word token, so the type, the name and their order are
    // fixed while the random part stays out.
    EXPECT_EQ(joined.substr(0, 34), R"({"type":"joined","name":"Ana","tok)");
    const std::string token = token_of(joined);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    ASSERT_EQ(token.size(), 32u);

    // A clash, whatever its case, gets a number; the numbered name is taken too.
    auto ana2 = phone();
    const std::string second = ana2->join(kRoom, R"("name":"ANA")");
    EXPECT_NE(second.find(R"("name":"ANA 2")"), std::string::npos) << second;
    EXPECT_NE(token_of(second), token);
    auto ana3 = phone();
    // The name "ana 2" clashes with "ANA 2", so it gets a number added at its end; the 2 it
    // already has is not raised to 3.
    EXPECT_NE(ana3->join(kRoom, R"("name":"ana 2")").find(R"("name":"ana 2 2")"), std::string::npos);
    // The numbered names keep a quote in a name a quote.
    auto quote = phone();
    EXPECT_NE(quote->join(kRoom, R"("name":"\"Bo\"")").find(R"("name":"\"Bo\"")"), std::string::npos);

    // A reload: the connection drops, the token comes back with the same pupil.
    ana.reset();
    auto back = phone();
    // The token decides who this is: the other name sent with it is ignored.
    const std::string again = back->join(kRoom, "\"token\":\"" + token + "\",\"name\":\"Other\"");
    EXPECT_NE(again.find(R"("name":"Ana")"), std::string::npos) << again;
    EXPECT_EQ(token_of(again), token);
    // The returning pupil keeps number 1 rather than getting 5, so the game can go on with the
    // same score.
    EXPECT_EQ(events(6), (std::vector<std::string>{"joined 1 Ana", "joined 2 ANA 2", "joined 3 ana 2 2",
                                                   "joined 4 \"Bo\"", "left 1", "joined 1 Ana again"}));

    // A second live connection of one token replaces the first, and its going is not a leaving.
    auto twin = phone();
    EXPECT_NE(twin->join(kRoom, "\"token\":\"" + token + "\"").find(R"("name":"Ana")"), std::string::npos);
    // 1000 is the normal close: the older connection is replaced, not punished.
    EXPECT_EQ(back->close_code(), 1000);
    EXPECT_TRUE(back->closed_within());
    twin->send_text(R"({"type":"answer","question":1,"key":3})");
    // A "left 1" from the replaced connection would stand between these two lines and fail the
    // comparison.
    EXPECT_EQ(events(2), (std::vector<std::string>{"joined 1 Ana again", "answer 1 q1 k3"}));
}

TEST_F(ClassServerTest, RefusesJoinsThatDoNotGoInAndClosesThem) {
    ClassServerOptions options;
    // Two places are enough to fill the class with the first two good joins below.
    options.max_pupils = 2;
    start(options);
    struct Row {
        const char* name;
        std::string fields;
        const char* reason;
    };
    // The long name has seventeen letters. An unknown token is refused rather than treated as a
    // new pupil.
    const Row refusals[] = {
        {"a name of control characters", R"("name":"\u0007\u0007")", "a name is"},
        {"a name too long", R"("name":"abcdefghijklmnopq")", "a name is"},
        {"a name of spaces", R"("name":"   ")", "a name is"},
        {"a token the class does not know", R"("token":"00000000000000000000000000000000")", "does not know"},
    };
    for (const Row& row : refusals) {
        SCOPED_TRACE(row.name);
        auto pupil = phone();
        const std::string reply = pupil->join(kRoom, row.fields);
        EXPECT_NE(reply.find("\"type\":\"refused\""), std::string::npos) << reply;
        EXPECT_NE(reply.find(row.reason), std::string::npos) << reply;
        // 1008 is the WebSocket code for a broken policy. The reason reaches the phone as a
        // message before the close.
        EXPECT_EQ(pupil->close_code(), 1008);
    }
    auto one = phone();
    // The refused joins above used up no place and no number, so this pupil is the first of two.
    const std::string token = token_of(one->join(kRoom, R"("name":"One")"));
    auto two = phone();
    EXPECT_NE(two->join(kRoom, R"("name":"Two")").find("joined"), std::string::npos);
    auto three = phone();
    EXPECT_NE(three->join(kRoom, R"("name":"Three")").find("the class is full"), std::string::npos);
    // A pupil of the class comes back whether or not it is full.
    one.reset();
    auto back = phone();
    EXPECT_NE(back->join(kRoom, "\"token\":\"" + token + "\"").find(R"("name":"One")"), std::string::npos);
    // An answer before a join closes the connection, and is not taken.
    auto early = phone();
    // The upgrade alone makes a connection, not a pupil, so there is nobody to whom an answer
    // could belong.
    ASSERT_TRUE(early->upgrade());
    early->send_text(R"({"type":"answer","question":1,"key":1})");
    EXPECT_EQ(early->close_code(), 1008);
    // Four lines in all: the refused joins left no event behind.
    EXPECT_EQ(events(4), (std::vector<std::string>{"joined 1 One", "joined 2 Two", "left 1", "joined 1 One again"}));
}

TEST_F(ClassServerTest, WrongRoomCodesFromOneAddressAreRefusedForAMinuteAfterFive) {
    start();
    for (int guess = 1; guess <= 4; ++guess) {
        SCOPED_TRACE(guess);
        auto guesser = phone();
        EXPECT_NE(guesser->join("000" + std::to_string(guess), R"("name":"G")").find("wrong room code"),
                  std::string::npos);
    }
    // Guesses a minute apart are not a run: the oldest has gone by the time of the fifth.
    advance(61s);
    auto late = phone();
    EXPECT_NE(late->join("0005", R"("name":"G")").find("wrong room code"), std::string::npos);
    auto right = phone();
    EXPECT_NE(right->join(kRoom, R"("name":"Right")").find("joined"), std::string::npos);

    // Four more at second 61 make five with "0005". The good join in between did not wipe the
    // count, or these would not be enough to lock the address.
    for (int guess = 2; guess <= 5; ++guess) {
        auto guesser = phone();
        EXPECT_NE(guesser->join("111" + std::to_string(guess), R"("name":"G")").find("wrong room code"),
                  std::string::npos);
    }
    // Five wrong within the minute: now even the right code waits.
    auto locked = phone();
    const std::string reply = locked->join(kRoom, R"("name":"Locked")");
    EXPECT_NE(reply.find("wait a minute"), std::string::npos) << reply;
    // Five wrong at second 61 lock the address. At second 120 it still waits, and at 122 it is
    // open again. The refused tries in between do not lengthen the wait.
    advance(59s);
    auto still = phone();
    EXPECT_NE(still->join(kRoom, R"("name":"Locked")").find("wait a minute"), std::string::npos);
    advance(2s);
    expect_class_goes_on("Unlocked");
    // A pupil already in is never touched by another's guesses.
    right->send_text(R"({"type":"ping"})");
    // This pupil shares the locked address, so the lock stops new joins and not connections
    // already in.
    EXPECT_EQ(right->read_text(), R"({"type":"pong"})");
}

// --- limits ------------------------------------------------------------------------------------

TEST_F(ClassServerTest, BadFramesAndMessagesCloseTheirConnectionOnly) {
    start();
    auto bystander = phone();
    // Joins first and so is pupil 1. It stays connected through the rows below to show that their
    // closes do not reach it.
    ASSERT_NE(bystander->join(kRoom, R"("name":"Bystander")").find("joined"), std::string::npos);
    struct Row {
        const char* name;
        std::function<void(RawClient&)> send;
        int code; ///< the close code the server sends; 0 when it may just hang up
    };
    // One byte over 1 KiB before the JSON around it is added.
    const std::string big(1025, 'a');
    const Row rows[] = {
        {"a message over 1 KiB", [&](RawClient& c) { c.send_text("{\"type\":\"ping\",\"x\":\"" + big + "\"}"); }, 1009},
        {"a frame of 1 MiB", [](RawClient& c) { c.send_text(std::string(1 << 20, ' ')); }, 1009},
        {"a frame that says 1 MiB and sends less",
         [](RawClient& c) {
             // 0x81 is a final text frame, and 0xff is the mask bit with length 127, which means
             // that eight bytes of length follow.
             std::string head = "\x81\xff";
             // The length is big-endian: 0x100000 is 1 048 576 bytes. The size 8 must be given, as
             // the string would otherwise end at its first zero. The "abcd" sent after it only
             // fills the mask key, so the server has to refuse on the header alone, without
             // waiting for the payload.
             head += std::string("\0\0\0\0\0\x10\0\0", 8);
             c.send_bytes(head + "abcd");
         },
         1009},
        {"fragments over 1 KiB together",
         [](RawClient& c) {
             // Each fragment is under the limit, but 600 + 600 is 1200, over 1024. The limit
             // therefore holds for the message put together, not only for a frame.
             c.send_frame(class_test::kOpText, std::string(600, ' '), true, false);
             c.send_frame(0x0, std::string(600, ' '), true, true);
         },
         1009},
        {"a binary frame", [](RawClient& c) { c.send_frame(class_test::kOpBinary, "\x01\x02"); }, 1003},
        {"an unmasked frame", [](RawClient& c) { c.send_frame(class_test::kOpText, R"({"type":"ping"})", false); }, 1002},
        {"a reserved opcode", [](RawClient& c) { c.send_frame(0x3, "x"); }, 1002},
        {"reserved bits", [](RawClient& c) { c.send_bytes("\xf1\x80\x01\x02\x03\x04"); }, 1002},
        {"a continuation with nothing to continue", [](RawClient& c) { c.send_frame(0x0, "x"); }, 1002},
        {"a fragmented ping", [](RawClient& c) { c.send_frame(class_test::kOpPing, "x", true, false); }, 1002},
        {"text that is not UTF-8", [](RawClient& c) { c.send_text("{\"type\":\"ping\",\"x\":\"\xff\"}"); }, 1007},
        {"not JSON", [](RawClient& c) { c.send_text("hello"); }, 1008},
        {"JSON of the wrong shape", [](RawClient& c) { c.send_text(R"({"type":"join","room":["4821"]})"); }, 1008},
        {"an unknown type", [](RawClient& c) { c.send_text(R"({"type":"start_round"})"); }, 1008},
        {"garbage bytes", [](RawClient& c) { c.send_bytes(std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8)); }, 0},
    };
    // Each row upgrades on a new connection and does not join. The codes tell the faults apart:
    // 1002 for broken framing, 1003 for a kind of data not taken, 1007 for bad UTF-8, 1008 for a
    // message the class does not accept and 1009 for too big.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto bad = phone();
        ASSERT_TRUE(bad->upgrade());
        row.send(*bad);
        const int code = bad->close_code();
        if (row.code != 0) {
            EXPECT_EQ(code, row.code);
        }
        EXPECT_TRUE(bad->closed_within());
    }
    // The same from a pupil who had joined: they leave, the rest stay.
    auto joined = phone();
    ASSERT_NE(joined->join(kRoom, R"("name":"Binary")").find("joined"), std::string::npos);
    joined->send_frame(class_test::kOpBinary, "x");
    EXPECT_EQ(joined->close_code(), 1003);
    // Binary is pupil 2: the connections of the rows, which had not joined, left neither numbers
    // nor events.
    EXPECT_EQ(events(3), (std::vector<std::string>{"joined 1 Bystander", "joined 2 Binary", "left 2"}));
    bystander->send_text(R"({"type":"answer","question":5,"key":1})");
    EXPECT_EQ(events(1), (std::vector<std::string>{"answer 1 q5 k1"}));
    expect_class_goes_on();
}

TEST_F(ClassServerTest, MoreThanTenMessagesASecondCloseTheConnection) {
    start();
    auto steady = phone();
    ASSERT_NE(steady->join(kRoom, R"("name":"Steady")").find("joined"), std::string::npos);
    // The join was one; nine more in the same second are within the limit, and again each second.
    for (int second = 0; second < 3; ++second) {
        // Reading the pong before the next ping makes sure that the server has counted this one
        // before the clock moves. Otherwise a late ping could fall into the next second and push
        // it over ten.
        for (int i = 0; i < (second == 0 ? 9 : 10); ++i) {
            steady->send_text(R"({"type":"ping"})");
            ASSERT_EQ(steady->read_text(), R"({"type":"pong"})") << second << " " << i;
        }
        advance(1s);
    }
    auto flood = phone();
    ASSERT_NE(flood->join(kRoom, R"("name":"Flood")").find("joined"), std::string::npos);
    // The clock stands still during these, so they fall in one second however long the sending
    // takes.
    for (int i = 0; i < 50; ++i) {
        flood->send_text(R"({"type":"answer","question":1,"key":1})");
    }
    EXPECT_EQ(flood->close_code(), 1008);
    // Nine of its answers went in before the tenth message of the second (the join was the first).
    const auto seen = events(12);
    // The twelve lines are two joins, nine answers and one leaving. The join and nine answers make
    // the ten allowed; the next message closes the connection.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "answer 2 q1 k1"), 9);
    EXPECT_EQ(seen.back(), "left 2");
    steady->send_text(R"({"type":"ping"})");
    // Steady has the same address as Flood, so the limit belongs to a connection and not to an
    // address.
    EXPECT_EQ(steady->read_text(), R"({"type":"pong"})");
    expect_class_goes_on();
}

TEST_F(ClassServerTest, ConnectionsThatNeverJoinOrFallSilentAreClosed) {
    ServerLimits limits;
    // The idle time is twice the join time, so the moment of closing tells which of the two ended
    // a connection.
    limits.join_time = 300ms;
    limits.idle_time = 600ms;
    start({}, limits);
    // Three ways of not joining: a request never finished, an upgrade with nothing after it, and a
    // finished request whose connection stays open. The fourth phone joins and then says nothing.
    auto half_request = phone();
    half_request->send_bytes("GET / HTTP/1.1\r\nHost: ");
    auto upgraded = phone();
    ASSERT_TRUE(upgraded->upgrade());
    auto keep_alive = phone();
    keep_alive->get("/nope");
    auto silent = phone();
    ASSERT_NE(silent->join(kRoom, R"("name":"Silent")").find("joined"), std::string::npos);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(half_request->closed_within(2s));
    EXPECT_TRUE(upgraded->closed_within(2s));
    EXPECT_TRUE(keep_alive->closed_within(2s));
    EXPECT_TRUE(silent->closed_within(3s));
    // The joined pupil outlived the join deadline: idleness closed it, not the join's clock.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 500ms);
    // Only the pupil who had joined makes events. Closing for silence counts as leaving, just as
    // hanging up does.
    EXPECT_EQ(events(2), (std::vector<std::string>{"joined 1 Silent", "left 1"}));
    expect_class_goes_on();
}

TEST_F(ClassServerTest, APhoneThatStopsReadingIsCutAndTheOthersStillHear) {
    ServerLimits limits;
    limits.queued_bytes = 16 * 1024;
    start({}, limits);
    auto slow = phone();
    // The kernel's buffers take bytes too before the server's own queue starts to grow. A small
    // one on this side fills sooner.
    slow->small_receive_buffer();
    ASSERT_NE(slow->join(kRoom, R"("name":"Slow")").find("joined"), std::string::npos);
    auto quick = phone();
    ASSERT_NE(quick->join(kRoom, R"("name":"Quick")").find("joined"), std::string::npos);
    // Takes both joins out of the way, so that the next event read can only be what the sending
    // causes.
    ASSERT_EQ(events(2).size(), 2u);
    const std::string question = R"({"type":"question","question":1,"answers":[")" + std::string(900, 'q') + R"("]})";
    // A question is 947 bytes, so this is about 19 MB, far over the 16 KiB queue. Slow joined
    // first and is pupil 1.
    for (int i = 0; i < 20'000; ++i) {
        server_->send(1, question);
    }
    EXPECT_EQ(events(1), (std::vector<std::string>{"left 1"}));
    server_->send_all(R"({"type":"closed"})");
    // This is the first message Quick reads after its join, so none of the questions meant for
    // pupil 1 went to it.
    EXPECT_EQ(quick->read_text(), R"({"type":"closed"})");
    // Sends to a pupil who is gone, or never was, are dropped.
    server_->send(1, R"({"type":"closed"})");
    server_->send(99, R"({"type":"closed"})");
    expect_class_goes_on();
}

TEST_F(ClassServerTest, AThousandConnectionsThatNeverSpeakDoNotKeepAPupilOut) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Both ends of a connection live in this process, so a thousand of them can need two thousand
    // descriptors. The soft limit may be raised as far as the hard one without special rights.
    if (files.rlim_cur < 2500) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2500);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    ASSERT_GE(files.rlim_cur, 1200u) << "the test needs 1 200 file descriptors";
    start();
    auto early = phone();
    ASSERT_NE(early->join(kRoom, R"("name":"Early")").find("joined"), std::string::npos);
    std::vector<std::unique_ptr<RawClient>> mute;
    // The vector keeps the phones connected; letting one go would hang it up and free its place.
    for (int i = 0; i < 1000; ++i) {
        mute.push_back(phone());
        ASSERT_TRUE(mute.back()->connected()) << i;
    }
    // The oldest of them made room for the newest: the first have been closed already.
    EXPECT_TRUE(mute.front()->closed_within());
    expect_class_goes_on("After the storm");
    early->send_text(R"({"type":"ping"})");
    // Early's connection is older than the mute ones, yet it was not closed to make room: it had
    // joined.
    EXPECT_EQ(early->read_text(), R"({"type":"pong"})");
}

// --- the game's side -----------------------------------------------------------------------------

TEST_F(ClassServerTest, TheGameHearsEventsInOrderAndReachesOneOrAll) {
    start();
    auto ana = phone();
    auto bo = phone();
    // Waiting for each reply before the next join fixes the numbers: Ana is 1 and Bo is 2.
    ASSERT_NE(ana->join(kRoom, R"("name":"Ana")").find("joined"), std::string::npos);
    ASSERT_NE(bo->join(kRoom, R"("name":"Bo")").find("joined"), std::string::npos);
    ana->send_text(R"({"type":"answer","question":3,"key":2})");
    ASSERT_EQ(events(3), (std::vector<std::string>{"joined 1 Ana", "joined 2 Bo", "answer 1 q3 k2"}));
    bo.reset();
    EXPECT_EQ(events(1), (std::vector<std::string>{"left 2"}));
    server_->send(1, R"({"type":"taken","key":2})");
    server_->send_all(R"({"type":"closed"})");
    // Messages to one pupil and to the class arrive in the order in which they were sent, also
    // after another pupil has left.
    EXPECT_EQ(ana->read_text(), R"({"type":"taken","key":2})");
    EXPECT_EQ(ana->read_text(), R"({"type":"closed"})");
    // A WebSocket ping is answered and keeps the connection, as a message does.
    ana->send_frame(class_test::kOpPing, "hi");
    // The pong must carry the ping's payload back, by which a client can tell which ping it
    // answers.
    const auto pong = ana->read_frame();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, class_test::kOpPong);
    EXPECT_EQ(pong->payload, "hi");
    // Stopping closes every connection.
    server_->stop();
    EXPECT_TRUE(ana->closed_within());
    // Leaves TearDown a null pointer, so the server is not stopped a second time.
    server_.reset();
}

TEST(ClassServerStart, RefusesAddressesAndSizesItMustNotUse) {
    struct Row {
        const char* name;
        std::string bind;
        int max_pupils;
        const char* error;
    };
    const Row rows[] = {
        {"a public address", "8.8.8.8", 100, "not a private address"},
        {"every address", "0.0.0.0", 100, "not a private address"},
        {"every IPv6 address", "::", 100, "not a private address"},
        {"a public IPv6 address", "2001:db8::1", 100, "not a private address"},
        {"just past 172.16/12", "172.32.0.1", 100, "not a private address"},
        {"a host name", "localhost", 100, "not an IP address"},
        {"half an address", "192.168.1", 100, "not an IP address"},
        {"too many pupils", "127.0.0.1", 501, "1 to 500 pupils"},
        {"no pupils", "127.0.0.1", 0, "1 to 500 pupils"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string error;
        ClassServerOptions options{.bind = row.bind, .port = 0, .max_pupils = row.max_pupils, .room_code = kRoom};
        // A refusal is a null pointer together with a text that says why; nothing is thrown.
        EXPECT_EQ(start_class_server(options, error), nullptr);
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
    // A port taken says so.
    std::string error;
    auto first = start_class_server({.bind = "127.0.0.1", .port = 0, .max_pupils = 100, .room_code = kRoom}, error);
    ASSERT_TRUE(first) << error;
    auto second =
        start_class_server({.bind = "127.0.0.1", .port = port_of(*first), .max_pupils = 100, .room_code = kRoom}, error);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(error.find("--class-port"), std::string::npos) << error;
    // A server bound to one address gives exactly that one, with the real port in place of the 0
    // asked for and a slash at the end.
    EXPECT_EQ(first->addresses(), (std::vector<std::string>{"http://127.0.0.1:" + std::to_string(port_of(*first)) + "/"}));
}

TEST(ClassServerStart, PrivateAddressesAreTheLocalNetworksOnly) {
    struct Row {
        const char* address;
        bool private_one;
    };
    const Row rows[] = {
        {"10.0.0.1", true},      {"10.255.255.255", true}, {"172.16.0.1", true},  {"172.31.255.255", true},
        {"172.15.255.255", false}, {"172.32.0.0", false},  {"192.168.1.20", true}, {"192.169.0.1", false},
        {"169.254.3.4", true},   {"11.0.0.1", false},      {"fd12::1", true},     {"fc00::1", true},
        {"fe80::1", true},       {"fe00::1", false},       {"2a00::1", false},    {"::ffff:192.168.1.2", true},
        {"::ffff:8.8.8.8", false}, {"127.0.0.1", false},   {"::1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(is_private_address(boost::asio::ip::make_address(row.address), false), row.private_one);
    }
    // The second argument decides whether loopback counts: the same two addresses are refused in
    // the rows above, where it is false.
    EXPECT_TRUE(is_private_address(boost::asio::ip::make_address("127.0.0.1"), true));
    EXPECT_TRUE(is_private_address(boost::asio::ip::make_address("::1"), true));
}

} // namespace
} // namespace class_mode

#pragma once
// Where a class's network meets its game. The class server runs on a thread of its own: it
// speaks HTTP and WebSocket to the pupils' phones, checks rooms, names and tokens, and keeps
// every connection within its limits. The game's thread sees none of that: once per frame it
// takes the pupils' events that came since the last frame (in the order they came) and sends
// the pupils what they should see. Nothing a pupil sends ever controls the class; a pupil can
// only join, answer and keep their connection alive.
//
// The messages on the WebSocket (`/ws`) are JSON objects with a "type":
//
//   phone to host
//     {"type":"join","room":"1234","name":"Ana"}       first join (name: 1-16 code points)
//     {"type":"join","room":"1234","token":"<32 hex>"} back again: same name, same score
//     {"type":"answer","question":3,"key":2}           key 1-5, as numbered on the big screen
//     {"type":"ping"}                                  keeps the connection (60 s idle closes)
//
//   host to phone
//     {"type":"joined","name":"Ana 2","token":"<32 hex>"}  the name in the room, the token to keep
//     {"type":"refused","reason":"..."}                     a join that did not go in (then closed)
//     {"type":"lobby","pupils":N}                           waiting for the round (or the next question)
//     {"type":"question","question":3,"answers":["..","..","..","..",".."],
//      "colours":[3,0,1,4,2],"seconds":20}                  answers by key 1-5; each key's bubble
//                                                           colour, 0-4 (the bubbles' colours go by
//                                                           their place, not their key); seconds left
//     {"type":"taken","key":2}                              the answer is in
//     {"type":"closed"}                                     time is up for this question
//     {"type":"result","right":true,"points":812,"total":2400,"place":2,"streak":3,"answer":"Paris"}
//     {"type":"podium","top":[{"name":"Ana","total":5400},...],"place":5,"total":2400}
//     {"type":"pong"}

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace class_mode {

/// A pupil of the class, the same across their reconnections (a reload, a locked screen).
using PupilId = std::uint32_t;

struct PupilJoined {
    PupilId pupil = 0;
    std::string name; ///< unique in the room, as the pupil's page shows it
    bool again = false; ///< came back with their token: same pupil, same score
};
struct PupilLeft {
    PupilId pupil = 0; ///< the connection dropped; they stay in the class and may come back
};
struct PupilAnswer {
    PupilId pupil = 0;
    int question = 0; ///< 1 to 7, as the pupil's page was told
    int key = 0;      ///< 1 to 5
};
using ClassEvent = std::variant<PupilJoined, PupilLeft, PupilAnswer>;

/// The game thread's side of a class. Implemented by the class server (and by a fake in tests);
/// every call is safe from the game thread while the server's thread runs.
class ClassLink {
public:
    virtual ~ClassLink() = default;
    /// The events since the last call, oldest first.
    virtual std::vector<ClassEvent> take_events() = 0;
    /// One message (a JSON object, as above) to one pupil, if connected; else dropped.
    virtual void send(PupilId pupil, std::string message) = 0;
    /// One message to every connected pupil.
    virtual void send_all(std::string message) = 0;
};

} // namespace class_mode

#pragma once
// The pictures a run asks for (an input script's `screenshot`, F12, and in a driven run with a
// screenshot folder one of every new view and scene) are kept as names until the frame is
// drawn, then saved together as BMP files in the folder, under those names. Without a folder
// nothing is saved and the log says so once; a picture that cannot be written is one log line,
// never the end of the run. How a picture is written is the caller's (SDL reads the renderer),
// so the naming and the folder's rules are tested without a window.

#include "platform/journal.hpp"

#include <functional>
#include <string>
#include <vector>

namespace window {

class Screenshots {
public:
    /// Writes the picture to `path`; "" when it did, else why not.
    using Save = std::function<std::string(const std::string& path)>;
    using Log = std::function<void(const std::string& line)>;

    /// `dir` is the folder ("" for none); with `every_view`, each camera enabled and each scene
    /// loaded asks for a picture, numbered in the journal's order.
    Screenshots(std::string dir, bool every_view) : dir_(std::move(dir)), every_view_(every_view) {}

    /// A picture of the next frame drawn, saved as `name`.bmp.
    void request(std::string name) { names_.push_back(std::move(name)); }
    /// One of the journal's effects: a new view or scene, in a run that keeps them.
    void on_effect(const platform::Effect& effect);
    /// Pictures are asked for: the frame must be drawn.
    bool pending() const { return !names_.empty(); }
    /// Saves every picture asked for, of the frame just drawn, and forgets them.
    void take(const Save& save, const Log& log);

private:
    std::string dir_;
    bool every_view_;
    std::vector<std::string> names_;
    int views_ = 0;       ///< pictures of views and scenes asked for so far
    bool warned_ = false; ///< the log has said there is no folder
};

} // namespace window

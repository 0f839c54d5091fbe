// quillon-class.so: the class server as a module the game (quillon.so) loads for the runs that
// host a class. The module is linked to bind to itself, so the start_class_server called here is
// the server's own, not the game's loader of this module.

#include "app/class_mode/class_server.hpp"
#include "app/launcher/module_entries.hpp"
#include "app/game/options.hpp"

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" class_mode::ClassServer* quillon_class_server_start(const class_mode::ClassServerOptions& options,
                                                               std::string& error) {
    return class_mode::start_class_server(options, error).release();
}

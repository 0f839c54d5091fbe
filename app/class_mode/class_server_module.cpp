// quillon-class.so: the class server as a module, loaded only by a run that hosts a class, so
// no other run maps its libraries.

#include "app/game/options.hpp"
#include "app/launcher/module_entries.hpp"

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" class_mode::ClassServer* quillon_class_server_start(
    const class_mode::ClassServerOptions& options, std::string& error) {
    return class_mode::start_class_server(options, error).release();
}

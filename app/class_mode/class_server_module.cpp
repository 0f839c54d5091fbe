// quillon-class.so: the class server as a module, loaded only by runs that host a class, so no
// other run maps Beast's code or utf8proc.

#include "app/class_mode/class_server_limits.hpp"
#include "app/game/options.hpp"
#include "app/launcher/module_entries.hpp"

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" class_mode::ClassServer* quillon_class_server_start(const class_mode::ClassServerOptions& options,
                                                               std::string& error) {
    // Not start_class_server: that name is quillon.so's loader, which the loader's lookup of a
    // module's undefined names finds first.
    return class_mode::start_class_server_with(options, class_mode::ServerLimits{}, error).release();
}

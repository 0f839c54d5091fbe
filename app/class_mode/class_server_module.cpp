// The game's start_class_server: the class server lives in its own module, quillon-class.so,
// loaded by the first run that hosts a class (app/launcher/modules.hpp).

#include "app/class_mode/class_server.hpp"
#include "app/launcher/module_entries.hpp"
#include "app/launcher/modules.hpp"

namespace class_mode {

std::unique_ptr<ClassServer> start_class_server(const ClassServerOptions& options, std::string& error) {
    try {
        const auto start = reinterpret_cast<decltype(&quillon_class_server_start)>(
            app::module_symbol(app::Module::Class, "quillon_class_server_start"));
        return std::unique_ptr<ClassServer>(start(options, error));
    } catch (const app::ModuleError& e) {
        error = e.what();
        return nullptr;
    }
}

} // namespace class_mode

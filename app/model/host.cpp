#include "app/model/host.hpp"

#include <exception>

namespace app {

int run_host(Host& host, InputSource* source) {
    std::exception_ptr source_failed;
    if (host.start()) {
        try {
            while ((source == nullptr || source->poll(host)) && host.frame()) {
            }
        } catch (...) {
            // Said once the host has stopped: the terminal given back, the window closed.
            source_failed = std::current_exception();
        }
    }
    const int status = host.stop();
    if (source_failed) {
        std::rethrow_exception(source_failed);
    }
    return status;
}

} // namespace app

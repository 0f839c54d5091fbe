#include "app/model/host.hpp"

namespace app {

int run_host(Host& host, InputSource* source) {
    if (!host.start()) {
        return host.stop();
    }
    while ((source == nullptr || source->poll(host)) && host.frame()) {
    }
    return host.stop();
}

} // namespace app

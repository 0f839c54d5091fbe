#include "screens/ad_manager.hpp"

#include "platform/engine.hpp"

namespace game {

platform::Engine* AdManager::service_ = nullptr;

void AdManager::ShowInter() {
    // The bound engine may be gone (a program that made several); then nobody is asked.
    if (platform::engine_alive(service_)) {
        service_->show_interstitial();
    }
}

void AdManager::bind_service(platform::Engine& engine) { service_ = &engine; }

void AdManager::unbind_service(const platform::Engine& engine) {
    if (service_ == &engine) {
        service_ = nullptr;
    }
}

void AdManager::on_first_frame() { engine().init_ads(IOS_ID, testMode); }

} // namespace game

#include "platform/appkit/Sound.hpp"

#include <algorithm>
#include <array>
#include <mutex>

namespace platform::appkit {

namespace {
std::mutex g_mu;
std::vector<std::string>& log() {
    static auto* l = new std::vector<std::string>();
    return *l;
}
constexpr std::array<const char*, 14> kNames{"Basso", "Blow", "Bottle", "Frog", "Funk", "Glass", "Hero",
                                             "Morse", "Ping", "Pop", "Purr", "Sosumi", "Submarine", "Tink"};
}  // namespace

std::optional<Sound> Sound::named(const std::string& name) {
    if (std::find(kNames.begin(), kNames.end(), name) == kNames.end()) return std::nullopt;
    return Sound(name);
}

bool Sound::play() const {
    std::lock_guard lock(g_mu);
    log().push_back(m_name);
    return true;
}

void Sound::beep() {
    std::lock_guard lock(g_mu);
    log().push_back("beep");
}

std::vector<std::string> Sound::played() {
    std::lock_guard lock(g_mu);
    return log();
}

void Sound::clearPlayed() {
    std::lock_guard lock(g_mu);
    log().clear();
}

}  // namespace platform::appkit

#include "main/Pairing/VondNavigation.hpp"

namespace mv::VondNavigation {

std::function<void()> coverNow = [] {};
std::function<void()> capture = [] {};
std::function<void()> newTask = [] {};
std::function<void()> brief = [] {};
std::function<bool(const std::string&)> stopOperation = [](const std::string&) { return false; };
std::function<void(SetupPage)> settings = [](SetupPage) {};

void reset() {
    coverNow = [] {};
    capture = [] {};
    newTask = [] {};
    brief = [] {};
    stopOperation = [](const std::string&) { return false; };
    settings = [](SetupPage) {};
}

}  // namespace mv::VondNavigation

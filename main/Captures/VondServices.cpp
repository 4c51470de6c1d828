#include "main/Captures/VondServices.hpp"

namespace mv::VondServices {

namespace {
VondCaptureModel* g_servicesCapture = nullptr;
std::function<void(const std::string&)> g_servicesSay;
}  // namespace

void registerProvider(VondCaptureModel& capture, std::function<void(const std::string& line)> say) {
    g_servicesCapture = &capture;
    g_servicesSay = std::move(say);
}

bool registered() { return g_servicesCapture != nullptr; }

void sayForTesting(const std::string& line) {
    if (g_servicesSay) g_servicesSay(line);
}

}  // namespace mv::VondServices

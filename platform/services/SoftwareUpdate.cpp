#include "platform/services/SoftwareUpdate.hpp"

#include "platform/base/Bundle.hpp"

namespace platform::services::update {

platform::base::Error error(int64_t code, std::string description) { return {kDomain, code, std::move(description)}; }

namespace {
class UnavailableEngine final : public Engine {
public:
    std::optional<platform::base::Error> start() override { return error(notStarted, "This build has no update feed."); }
    bool automaticChecks() const override { return false; }
    void setAutomaticChecks(bool) override {}
    bool automaticDownloads() const override { return false; }
    void setAutomaticDownloads(bool) override {}
    double checkInterval() const override { return 86400; }
    void setCheckInterval(double) override {}
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
    void resetUpdateCycle() override {}
};
}  // namespace

std::unique_ptr<Engine> makeEngine(const platform::base::Bundle&, Delegate&, UserDriver&) { return std::make_unique<UnavailableEngine>(); }

}  // namespace platform::services::update

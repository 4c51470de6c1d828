#pragma once
// The account's phones as Settings manages them through the sync service's command line: when each was
// last in contact, and removing (unpairing) one. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class PhonesModel final : public platform::observe::ObservableObject {
public:
    PhonesModel();
    ~PhonesModel() override;
    PhonesModel(const PhonesModel&) = delete;
    PhonesModel& operator=(const PhonesModel&) = delete;

    // Last contact (seconds since 1970) of each device the command line listed.
    platform::observe::Published<std::map<std::string, double>> lastSeen{this};
    // The phone whose removal is running.
    platform::observe::Published<std::optional<std::string>> removing{this};
    // The last removal failure, worded.
    platform::observe::Published<std::optional<std::string>> error{this};
    // When the last refresh began; Settings refreshes when it is none or at least 30 s old.
    std::optional<double> loadedAt;
    size_t replies = 0;   // refresh answers taken, used or not (the call's own acknowledgement, for tests)

    // Re-reads the last contacts; a missing or malformed reply changes nothing.
    void refresh();
    // Unpairs one phone, then refreshes whether it worked or not.
    void remove(const std::string& id);

    static constexpr double kTimeLimit = 60;
    static constexpr size_t kMaxDevices = 2048;   // of one reply; the rest get no last contact

private:
    std::shared_ptr<PhonesModel*> m_self;
};

}  // namespace mv

#pragma once
// The files made on this Mac: the list the sync service keeps, and opening one only after the service confirmed
// that exact version and said where it lies. The list empties whenever the board's account changes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Captures/VondLocalFile.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondAsksModel;

class VondFiles final : public platform::observe::ObservableObject {
public:
    explicit VondFiles(VondAsksModel* asks = nullptr);
    ~VondFiles() override;

    platform::observe::Published<std::vector<VondLocalFile>> items{this};
    platform::observe::Published<std::optional<std::string>> error{this};
    platform::observe::Published<bool> loading{this, false};

    // Reads the list; a reply to an older request than the newest one changes nothing.
    void load(std::function<void()> done = {});
    // The confirmed path of the file, or the failure's text.
    struct Resolved {
        std::optional<std::string> path;
        std::optional<std::string> failure;
    };
    void resolve(const VondLocalFile& file, std::function<void(Resolved)> done);
    // Opens the file in its default application (never an application or a program: those are only shown), or
    // shows it selected in the file viewer.
    void open(const VondLocalFile& file, bool reveal, std::function<void()> done = {});

    // The board's account, which the list belongs to.
    static std::optional<std::string> accountKey(const VondAsksModel& asks);
    static std::string unconfirmedText();
    static std::string goneText();
    static std::string cannotOpenText();
    static std::string notOpenedHereText();

    VondAsksModel& asks;
    // A service that never answers ends each call here, as a failure the error line offers to retry.
    static constexpr double kCallTimeLimit = 20;
    // Lists of more entries than this are decoded off the main thread.
    static constexpr size_t kDecodedInPlace = 2000;

private:
    void take(int64_t request, VondLocalFile::Decoded decoded, const std::function<void()>& done);
    void keep(std::function<void()> end);
    std::vector<std::function<void()>> m_ends;   // ends the calls still out when the model goes
    int64_t m_request = 0;
    platform::observe::Cancellable m_accountObserver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv

#pragma once
// The Services-menu provider: text selected in another application is saved to the board straight away, or put
// into the command bar's draft for the person to finish (too long, unconfirmed, or handed to an agent).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/Captures/VondCaptureModel.hpp"

namespace platform::appkit {
struct ServicesPasteboard;
}

namespace mv {

class VondServices {
public:
    using Say = std::function<void(const std::string& line)>;
    // Makes the provider of the two messages saveToBoard and handToAgent, keeps it for the life of the process
    // (a second registration replaces it) and refreshes the Services menu.
    static void registerProvider(VondCaptureModel& capture, Say say);
    static VondServices* current();

    VondServices(VondCaptureModel& capture, Say say) : capture(capture), say(std::move(say)) {}
    VondCaptureModel& capture;
    Say say;

    void saveToBoard(const platform::appkit::ServicesPasteboard& pboard);
    void handToAgent(const platform::appkit::ServicesPasteboard& pboard);
    // The pasteboard's plain string, trimmed; none when blank.
    static std::optional<std::string> text(const platform::appkit::ServicesPasteboard& pboard);
    // Puts the text into the draft and opens the command line; a started attempt is set aside first, and when
    // that fails nothing is overwritten: the failure is said instead.
    void fill(const std::string& text, bool hand);

private:
    // A direct save whose outcome is not known: its recorded attempt becomes the draft, so a retry repeats it.
    void takeBack(const std::string& operation, const std::string& text);
    bool parkStarted();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv

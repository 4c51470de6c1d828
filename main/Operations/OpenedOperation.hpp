#pragma once
// The one operation whose working place the person asked to see on screen, with its runner's process id as
// its status file gave it; the action overlay draws for that run. One for the process.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class OpenedOperation final : public platform::observe::ObservableObject {
public:
    static OpenedOperation& shared();

    platform::observe::Published<std::optional<std::string>> run{this};
    std::optional<int64_t> pid;   // present only while `run` is

    // The same run closes the view; another one opens it when its status.json still shows it running (an
    // integer runnerPid, no end or a null one); anything else closes it.
    void toggle(const std::string& runId);
    void close();
};

}  // namespace mv

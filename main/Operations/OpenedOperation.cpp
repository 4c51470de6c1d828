#include "main/Operations/OpenedOperation.hpp"

#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace pb = platform::base;

OpenedOperation& OpenedOperation::shared() {
    static OpenedOperation instance;
    return instance;
}

void OpenedOperation::close() {
    if (run.get()) run.set(std::nullopt);
    pid.reset();
}

void OpenedOperation::toggle(const std::string& runId) {
    if (run.get() == runId) {
        close();
        return;
    }
    // A run id is one folder name inside the runs folder, never a way out of it.
    if (runId.empty() || runId[0] == '.' || runId.find('/') != std::string::npos) {
        close();
        return;
    }
    auto text = pb::readRegular(KernelPaths::runsDir() + "/" + runId + "/status.json", 1 << 20);
    auto status = text ? pb::parse(*text) : std::nullopt;
    if (!status || !status->is_object()) {
        close();
        return;
    }
    auto p = status->find("runnerPid");
    auto end = status->find("end");
    if (p == status->end() || !p->is_number_integer() || (end != status->end() && !end->is_null())) {
        close();
        return;
    }
    if (p->is_number_unsigned() && p->get<uint64_t>() > uint64_t(INT64_MAX)) {
        close();
        return;
    }
    pid = p->get<int64_t>();
    run.set(runId);
}

}  // namespace mv

#include "main/Updates/VondUpdateSignals.hpp"

#include <cmath>
#include <memory>

#include "main/Sync/BridgeCLI.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace b = platform::base;

std::string VondUpdateSignals::text(Step s) {
    switch (s) {
        case Step::check: return "check";
        case Step::download: return "download";
        case Step::install: return "install";
    }
    return "check";
}

namespace {
b::Json signalRecord(VondUpdateSignals::Step step, const std::string& outcome, const std::optional<std::string>& code,
                     std::optional<double> seconds, const std::optional<std::string>& ver) {
    b::Json r = b::Json::object();
    r["evt"] = "vond.update";
    r["outcome"] = outcome;
    r["attrs"] = b::Json{{"step", VondUpdateSignals::text(step)}};
    if (code) r["code"] = *code;
    if (seconds) {
        double ms = std::round(*seconds * 1000.0);
        if (ms >= 0 && ms < 9.0e15) r["ms"] = static_cast<int64_t>(ms);
    }
    if (ver) r["ver"] = *ver;
    return r;
}
}  // namespace

std::optional<b::Json> VondUpdateSignals::finish(Step step, const std::string& outcome, const std::optional<std::string>& code,
                                                 double at, const std::optional<std::string>& ver) {
    auto it = started.find(step);
    if (it == started.end()) return std::nullopt;
    double start = it->second;
    started.erase(it);
    return signalRecord(step, outcome, code, at - start, ver);
}

std::optional<b::Json> VondUpdateSignals::afterLaunch(bool updated, b::Defaults& defaults, double now, const std::optional<std::string>& ver) {
    auto startedAt = defaults.number(kInstallStartedKey);
    defaults.remove(kInstallStartedKey);
    if (!startedAt && !updated) return std::nullopt;
    std::optional<double> seconds;
    if (startedAt && std::isfinite(*startedAt)) seconds = now - *startedAt;
    if (updated) return signalRecord(Step::install, "ok", std::nullopt, seconds, ver);
    return signalRecord(Step::install, "fail", std::string("not_applied"), seconds, ver);
}

std::string VondUpdateSignals::code(const b::Error& error) {
    std::string domain;
    for (unsigned char c : error.domain) {
        if (domain.size() >= 40) break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')
            domain += static_cast<char>(c);
    }
    if (domain.empty()) domain = "error";
    return domain + ":" + std::to_string(error.code);
}

std::optional<std::string> VondUpdateSignals::version(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
    if (!shortVersion || shortVersion->empty()) return std::nullopt;
    if (build && !build->empty()) return *shortVersion + "+" + *build;
    return shortVersion;
}

namespace {
void handOverAttempt(std::shared_ptr<std::string> json, int attempt) {
    BridgeCLI::run({"vond-call", "vondSignal", *json}, [json, attempt](BridgeCLI::Result r) {
        if (r.code == 0 || attempt >= 3) return;
        platform::loop::Queue::main().asyncAfter(20.0, [json, attempt] { handOverAttempt(json, attempt + 1); });
    });
}
}  // namespace

void VondUpdateSignals::handOver(const b::Json& record) {
    std::string json;
    try {
        json = b::dump(record);
    } catch (...) {
        return;   // not serialisable (invalid UTF-8): nothing is sent
    }
    handOverAttempt(std::make_shared<std::string>(std::move(json)), 1);
}

}  // namespace mv

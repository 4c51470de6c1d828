#include "main/Modes/ReturnPresence.hpp"

#include <cmath>

#include "platform/base/Date.hpp"
#include "platform/base/Json.hpp"

namespace mv {

namespace pb = platform::base;
using pb::Json;

namespace {

// A member that is absent or null counts as absent; one of the wrong type fails the whole record.
bool optText(const Json& v, const char* key, std::optional<std::string>& out) {
    const Json* m = pb::nonNull(v, key);
    if (!m) return true;
    if (!m->is_string()) return false;
    out = m->get<std::string>();
    return true;
}

bool optDate(const Json& v, const char* key, std::optional<double>& out) {
    const Json* m = pb::nonNull(v, key);
    if (!m) return true;
    auto n = pb::number(*m);
    if (!n || !std::isfinite(*n)) return false;
    out = pb::fromReference2001(*n);
    return true;
}

bool flag(const Json& v, const char* key, bool& out) {
    const Json* m = pb::nonNull(v, key);
    if (!m) return false;
    if (!m->is_boolean()) return false;
    out = m->get<bool>();
    return true;
}

}  // namespace

std::string modeKeyOf(const std::string& mode, const std::optional<std::string>& since) {
    return mode + ":" + since.value_or("");
}

Json ReturnPresence::encode() const {
    Json j = Json::object();
    if (modeKey) j["modeKey"] = *modeKey;
    if (pendingSince) j["pendingSince"] = pb::toReference2001(*pendingSince);
    if (lastInput) j["lastInput"] = pb::toReference2001(*lastInput);
    j["coveredDuringAbsence"] = coveredDuringAbsence;
    if (restoredKey) j["restoredKey"] = *restoredKey;
    return j;
}

std::optional<ReturnPresence> ReturnPresence::decode(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    ReturnPresence p;
    if (!optText(v, "modeKey", p.modeKey) || !optDate(v, "pendingSince", p.pendingSince) ||
        !optDate(v, "lastInput", p.lastInput) || !flag(v, "coveredDuringAbsence", p.coveredDuringAbsence) ||
        !optText(v, "restoredKey", p.restoredKey))
        return std::nullopt;
    return p;
}

Json BuildReturnPresence::encode() const {
    Json j = Json::object();
    if (modeKey) j["modeKey"] = *modeKey;
    if (suppressedKey) j["suppressedKey"] = *suppressedKey;
    if (firedKey) j["firedKey"] = *firedKey;
    Json list = Json::array();
    for (double t : inputs) list.push_back(pb::toReference2001(t));
    j["inputs"] = list;
    j["wasAbsent"] = wasAbsent;
    return j;
}

std::optional<BuildReturnPresence> BuildReturnPresence::decode(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    BuildReturnPresence p;
    if (!optText(v, "modeKey", p.modeKey) || !optText(v, "suppressedKey", p.suppressedKey) ||
        !optText(v, "firedKey", p.firedKey) || !flag(v, "wasAbsent", p.wasAbsent))
        return std::nullopt;
    const Json* list = pb::array(v, "inputs");
    if (!list) return std::nullopt;
    // The rule never keeps more than 31 moments; a longer list is no file of ours.
    if (list->size() > 31) return std::nullopt;
    for (const auto& t : *list) {
        auto n = pb::number(t);
        if (!n || !std::isfinite(*n)) return std::nullopt;
        p.inputs.push_back(pb::fromReference2001(*n));
    }
    return p;
}

std::optional<std::string> BuildReturnPresence::observe(double now, const std::string& mode,
                                                        const std::optional<std::string>& since, bool unlocked,
                                                        bool input, bool localMessage, bool blocked, bool absent) {
    const std::string key = modeKeyOf(mode, since);
    if (modeKey != key) {
        modeKey = key;
        inputs.clear();
    }
    if (absent && !wasAbsent) {
        suppressedKey.reset();
        firedKey.reset();
    }
    wasAbsent = absent;
    if ((mode != "wild" && mode != "sleep") || suppressedKey == key || firedKey == key || blocked) {
        inputs.clear();
        return std::nullopt;
    }
    // A moment later than now is from before the clock went back: it no longer counts.
    std::erase_if(inputs, [now](double t) { return now - t > 30 || t > now; });
    if (input && (inputs.empty() || now - inputs.back() >= 1)) inputs.push_back(now);
    if (unlocked) {
        firedKey = key;
        return "unlock";
    }
    if (localMessage) {
        firedKey = key;
        return "local_message";
    }
    if (inputs.size() >= 6 && inputs.back() - inputs.front() >= 10) {
        firedKey = key;
        return "input";
    }
    return std::nullopt;
}

}  // namespace mv

#include "main/Return/ZuliChecks.hpp"

#include "main/Companion/ZuliVault.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"

namespace mv::ZuliChecks {

namespace pb = platform::base;

namespace {

// The stored counters, or an empty set when the value is not a dictionary of integers.
pb::Json stored(pb::Defaults& defaults) {
    auto d = defaults.dictionary(kDefaultsKey);
    if (!d || !d->is_object()) return pb::Json::object();
    for (auto& [k, v] : d->items())
        if (!pb::strictInt(v)) return pb::Json::object();
    return *d;
}

bool failed(const std::string& file, const char* why) {
    pb::Log::line("diagnostics", std::string("local checks not added to ") + file + ": " + why);
    return false;
}

}  // namespace

bool acceptableFile(const std::string& file) {
    if (file.empty() || file[0] != '/') return false;
    auto info = pb::lstat(file);
    // A second name may be a hard link to a file outside: its content would go out with the diagnostics.
    if (!info.exists || !info.isRegular || info.isSymlink || info.links != 1) return false;
    auto support = pb::resolvePath(KernelPaths::supportDir());
    auto folder = pb::resolvePath(pb::dirName(file));
    if (!support || !folder) return false;
    return *folder == *support || folder->rfind(*support + "/", 0) == 0;
}

std::string_view key(Name name) {
    switch (name) {
        case Name::handoverShown: return "handover_shown";
        case Name::handoverGoToSession: return "handover_go_to_session";
        case Name::floatRowAfterReturn: return "float_row_after_return";
        case Name::cardMade: return "card_made";
        case Name::cardShared: return "card_shared";
        case Name::cardSaved: return "card_saved";
    }
    return "";
}

void bump(Name name, pb::Defaults& defaults) {
    pb::Json counters = stored(defaults);
    std::string k(key(name));
    int64_t n = counters.contains(k) ? *pb::strictInt(counters[k]) : 0;
    // A count already at the top stays there rather than wrapping round.
    counters[k] = n < INT64_MAX ? n + 1 : n;
    defaults.setDictionary(kDefaultsKey, counters);
}

std::map<std::string, int64_t> snapshot(pb::Defaults& defaults) {
    pb::Json counters = stored(defaults);
    std::map<std::string, int64_t> out;
    for (Name n : allCases) {
        std::string k(key(n));
        out[k] = counters.contains(k) ? *pb::strictInt(counters[k]) : 0;
    }
    return out;
}

std::function<std::string(const std::string&)>& packageLine() {
    static auto* fn = new std::function<std::string(const std::string&)>(
        [](const std::string& folder) { return ZuliVault::diagnosticsLine(folder); });
    return *fn;
}

DiagnosticsAdditions diagnosticsAdditions(pb::Defaults& defaults) {
    DiagnosticsAdditions a;
    a.checks = snapshot(defaults);
    a.package = packageLine()(pb::joinPath(KernelPaths::supportDir(), "buddy/zuli"));
    // Where the package keys are kept: on a system without a secret service, the file store says so here.
    a.keys = ZuliVault::keyStoreLine();
    return a;
}

bool addToDiagnostics(const std::string& file, pb::Defaults& defaults) {
    return addToDiagnostics(file, diagnosticsAdditions(defaults));
}

bool addToDiagnostics(const std::string& file, const DiagnosticsAdditions& additions) {
    if (!acceptableFile(file)) return failed(file, "not a file of the support folder");
    // Looked at again as opened: the name may have been replaced since.
    auto text = pb::readRegularNoFollow(file, 64 << 20, true);
    if (!text) return failed(file, "unreadable");
    auto j = pb::parse(*text);
    if (!j || !j->is_object()) return failed(file, "not a JSON object");
    pb::Json checks = pb::Json::object();
    for (auto& [k, v] : additions.checks) checks[k] = v;
    (*j)["vondLocalChecks"] = checks;
    (*j)["zuliPackage"] = additions.package;
    (*j)["zuliKeys"] = additions.keys;
    std::string out = pb::dumpSortedPretty(*j);
    auto mode = pb::mode(file);
    if (!pb::writeAtomic(file, out, 0600)) return failed(file, "could not be written");
    pb::setMode(file, mode ? (*mode & 07777) : 0600);
    return true;
}

}  // namespace mv::ZuliChecks

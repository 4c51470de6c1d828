#include "tests/main/Captures/CaptureWorld.hpp"

#include "platform/base/Files.hpp"
#include "tests/main/Board/BoardSamples.hpp"

namespace mv::testkit {

namespace pb = platform::base;
using pb::Json;

CaptureWorld::CaptureWorld(Json rules, Json subtasks) {
    snapshotJson = boardsamples::snapshot({boardsamples::task("a")}, nowMillis());
    setRules(std::move(rules), std::move(subtasks));
    write(snapshotJson);
    model->poll();
    follow = std::make_unique<VondBoardCapture>(*model);
}

CaptureWorld::~CaptureWorld() { follow.reset(); }

void CaptureWorld::setRules(Json rules, Json subtasks) {
    Json board = {{"snapshot", snapshotJson}, {"subtasks", {{"inbox", Json::array({Json{{"subtasks", subtasks}}})}}}};
    peers.scenario("ferrant", {{"board", board}, {"captures", Json::object()}, {"rules", std::move(rules)}});
}

void CaptureWorld::account(std::optional<std::string> scope, const std::string& status) {
    if (scope) snapshotJson["account_scope"] = *scope;
    else {
        snapshotJson.erase("account_scope");
        snapshotJson.erase("account_revision");
    }
    snapshotJson["status"] = status;
    snapshotJson["at"] = snapshotJson["at"].get<double>() + 1;
    write(snapshotJson);
    model->poll();
}

std::unique_ptr<VondCaptureModel> CaptureWorld::make(bool persisting) {
    return std::make_unique<VondCaptureModel>(persisting, model.get(), follow.get());
}

bool CaptureWorld::save(VondCaptureModel& capture) {
    std::optional<bool> result;
    capture.save([&](bool ok) { result = ok; });
    waitFor([&] { return result.has_value(); });
    return result.value_or(false);
}

void CaptureWorld::check(VondCaptureModel& capture) {
    bool done = false;
    capture.checkSaved([&] { done = true; });
    waitFor([&] { return done; });
}

std::vector<Json> CaptureWorld::requests(const std::string& method) const {
    std::vector<Json> out;
    for (const auto& c : peers.calls("ferrant"))
        if (c.value("method", "") == method) out.push_back(*pb::parse(c["args"][2].get<std::string>()));
    return out;
}

std::optional<Json> CaptureWorld::fileJson(const std::string& path) const {
    auto text = pb::readFile(path);
    if (!text) return std::nullopt;
    return pb::parse(*text);
}

Json CaptureWorld::rule(const std::string& method, int call, Json reply) {
    Json r = std::move(reply);
    r["when"] = {{"method", method}, {"call", call}};
    return r;
}

Json CaptureWorld::refuse(const std::string& code) {
    return {{"json", {{"status", "error"}, {"error", {{"code", code}}}}}, {"exit", 1}};
}

}  // namespace mv::testkit

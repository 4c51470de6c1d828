#pragma once
// Shared pieces of the question tests: question records as the sync service writes them, the files of the
// support directory, and a clean store on the manual clock.
#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"

namespace mv::qtest {

using platform::base::Json;
using platform::base::dump;

// A question with its eight required keys (and an agent, a session and a title when given).
inline Json question(const std::string& id, const std::string& needed = "now") {
    return Json{{"id", id},       {"agent", "claude"}, {"session", "s1"}, {"question", "Which one, " + id + "?"},
                {"options", Json::array({Json{{"id", "a"}, {"label", "A"}}, Json{{"id", "b"}, {"label", "B"}}})},
                {"text", true},   {"decline", true},   {"needed", needed}, {"at", 1.0}};
}
inline Json approval(const std::string& id) {
    Json q = question(id);
    q["options"] = Json::array();
    q["text"] = false;
    q["approval"] = Json{{"tool", "Bash"}, {"summary", "Run the tests"}, {"content", "npm test"},
                         {"always", true}, {"handBack", true}};
    return q;
}
inline Json with(Json j, const std::string& key, Json v) {
    j[key] = std::move(v);
    return j;
}
inline Json without(Json j, const std::string& key) {
    j.erase(key);
    return j;
}
inline Json list(std::vector<Json> qs) { return Json{{"questions", Json(std::move(qs))}}; }

inline std::string runDir() { return KernelPaths::runDir(); }
inline std::string support() { return KernelPaths::supportDir(); }

inline void writeQuestions(const Json& file) {
    platform::base::makeDirs(runDir());
    platform::base::writeAtomic(QuestionModel::questionsPath(), platform::base::dump(file));
}
inline void writeQuestionsRaw(const std::string& bytes) {
    platform::base::makeDirs(runDir());
    platform::base::writeAtomic(QuestionModel::questionsPath(), bytes);
}
inline void writeMirror(const Json& state) {
    platform::base::makeDirs(platform::base::dirName(QuestionModel::mirrorStatePath()));
    platform::base::writeAtomic(QuestionModel::mirrorStatePath(), platform::base::dump(state));
}
// Polls once, then lets a list of more than a few hundred KB (decoded off the main thread) come back.
inline void pollUntilRead(QuestionModel& store, platform::loop::ManualClock& clock) {
    store.poll();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (store.decoding() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        clock.advance(0);
    }
}
inline std::vector<std::string> answerFiles() { return platform::base::listDir(QuestionModel::answersDir()); }
inline Json answerFile(const std::string& name) {
    auto bytes = platform::base::readFile(platform::base::joinPath(QuestionModel::answersDir(), name));
    return bytes ? platform::base::parse(*bytes).value_or(Json()) : Json();
}

// Empties the run and mirror folders and the shared answer record.
inline void cleanSupport() {
    platform::base::removeTree(runDir());
    platform::base::removeTree(platform::base::dirName(QuestionModel::mirrorStatePath()));
    VondAnswers::shared().answered.set({});
}

inline const QuestionModel::Question* openQuestion(const QuestionModel& store, const std::string& id) {
    for (const auto& q : store.open.get())
        if (q.id == id) return &q;
    return nullptr;
}
inline std::vector<std::string> ids(const std::vector<QuestionModel::Question>& qs) {
    std::vector<std::string> out;
    for (const auto& q : qs) out.push_back(q.id);
    return out;
}
inline QuestionModel::Question decoded(const Json& j) { return *QuestionModel::Question::decode(j); }

}  // namespace mv::qtest

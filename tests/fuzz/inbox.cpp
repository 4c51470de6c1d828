// Inbox tasks and the kernel's output: a task name is recognised only in its one form, and the outcome read from
// a log is the object it ends with, whether read from the text or from the file's last part.
#include "main/Operations/InboxRunner.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(fuzz::bytes(data, size));
    if (mv::InboxRunner::isTaskName(text)) {
        FUZZ_CHECK(text.size() > 5 && text.substr(text.size() - 5) == ".json" && text[0] != '.');
        FUZZ_CHECK(platform::base::Text::isValidUtf8(text));
    }
    auto outcome = mv::InboxRunner::lastJSONObject(text);
    if (outcome) {
        FUZZ_CHECK(outcome->is_object());
        FUZZ_CHECK(platform::base::Text::isValidUtf8(text));
    }
    std::string path = fuzz::writeScratch("run.log", text);
    auto fromLog = mv::InboxRunner::outcomeOfLog(path);
    // Under 4 MB the log's last part is the whole of it.
    FUZZ_CHECK(fromLog.has_value() == outcome.has_value());
    if (fromLog) FUZZ_CHECK(*fromLog == *outcome);
    return 0;
}

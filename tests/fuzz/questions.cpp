// The question list: one bad record never hides the good ones, every kept question is listed, no id is kept
// twice, and no member of the wrong kind is read as a default.
#include "main/Questions/QuestionModel.hpp"
#include "tests/fuzz/Fuzz.hpp"

#include <set>

using mv::QuestionModel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    auto file = QuestionModel::File::fromBytes(text);
    auto json = platform::base::parse(text);
    FUZZ_CHECK(!file || json);
    if (!file) return 0;
    std::set<std::string> ids;
    for (const auto& q : file->questions) {
        FUZZ_CHECK(file->listed.count(q.id));
        FUZZ_CHECK(ids.insert(q.id).second);
        FUZZ_CHECK(!q.title || q.title->size() <= QuestionModel::Question::kTitleBytes);
    }
    const auto& list = (*json)["questions"];
    FUZZ_CHECK(file->questions.size() + file->skipped.size() == list.size());
    // Each record alone decodes as it did in the list.
    size_t kept = 0;
    for (const auto& entry : list) {
        auto q = QuestionModel::Question::decode(entry);
        if (q && kept < file->questions.size() && file->questions[kept].id == q->id) {
            FUZZ_CHECK(file->questions[kept] == *q);
            ++kept;
        }
        fuzz::wrongKindIsNoDefault(entry, [](const platform::base::Json& j) { return QuestionModel::Question::decode(j); });
    }
    return 0;
}

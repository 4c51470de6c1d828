// The pairing child's lines, the account's device list and this Mac's place in it: a phone's name is shown
// bounded, a match code only as four digits, a phone that breaks the rules can only be refused, and a phone
// paired while the person was still asked is never shown as theirs.
#include "main/Sync/AccountState.hpp"
#include "main/Pairing/PairingModel.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "tests/fuzz/Fuzz.hpp"

using platform::base::Json;
using Kind = mv::PairingModel::Phase::Kind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    mv::PairingModel model{mv::PairingModel::Sample{}};
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view lineText = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (auto line = platform::base::parse(lineText)) {
            const auto before = model.phase.peek();
            model.take(*line);
            const auto after = model.phase.peek();
            if (after.is(Kind::awaiting)) {
                FUZZ_CHECK(platform::base::Text::graphemeCount(after.name) <= mv::PairingModel::kMaxName);
                if (after.code) FUZZ_CHECK(mv::PairingCode::isMatchCode(*after.code));
                if (after.suspicious) {
                    model.confirm(true, after.token);
                    FUZZ_CHECK(model.phase.peek() == after);
                }
            }
            if (after.is(Kind::claimed)) FUZZ_CHECK(!before.is(Kind::awaiting) && !before.is(Kind::rejected));
            // The device lists the line may hold.
            if (line->is_object()) {
                for (const char* key : {"account", "devices"}) {
                    const Json* value = platform::base::member(*line, key);
                    if (!value) continue;
                    auto strict = mv::AccountState::decode(*value);
                    auto lenient = mv::AccountState::readLenient(value);
                    if (strict) {
                        FUZZ_CHECK(lenient.has_value());
                        FUZZ_CHECK(lenient->state == strict->state);
                        fuzz::wrongKindIsNoDefault(*value, [](const Json& j) { return mv::AccountState::decode(j); });
                    }
                    if (auto id = platform::base::str(*line, "id")) {
                        auto order = mv::VondMacRoster::orderOf(*id, *value);
                        if (order) FUZZ_CHECK(*order >= 0);
                    }
                }
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return 0;
}

#pragma once
// One time away as the handover keeps it, and the log of them: newest return first, at most 500, stored in the
// user defaults under zuliShiftLog as one JSON array (camelCase keys, dates in milliseconds since 1970).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Calendar.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace platform::base {
class Defaults;
}

namespace mv {

struct HandoverCounts {
    int64_t done = 0, stopped = 0, needsYou = 0;
    bool operator==(const HandoverCounts&) const = default;
};

struct HandoverStop {
    std::optional<std::string> reason;
    std::optional<double> until;   // seconds since 1970
    bool operator==(const HandoverStop&) const = default;
};

struct ShiftRecord {
    std::string id;
    std::optional<double> leftAt;   // seconds since 1970
    double returnedAt = 0;
    std::string mode = "away";      // "away", "wild" or "sleep"
    std::optional<HandoverCounts> counts;
    std::optional<HandoverStop> stop;
    std::optional<std::string> sitrepId;
    bool operator==(const ShiftRecord&) const = default;
};

class ShiftLog final : public platform::observe::ObservableObject {
public:
    static constexpr size_t kLimit = 500;
    static constexpr const char* kKey = "zuliShiftLog";
    // The stored log is read with a cap: a value past it is taken for damage and the log starts empty.
    static constexpr size_t kStoredCap = 4u << 20;

    explicit ShiftLog(platform::base::Defaults* defaults);
    platform::observe::Published<std::vector<ShiftRecord>> records{this};
    platform::base::Defaults* defaults() const { return m_defaults; }

    std::optional<ShiftRecord> record(const std::string& id) const;
    void append(ShiftRecord record);
    void update(const std::string& id, const std::function<void(ShiftRecord&)>& body);

    static bool isLongest(const ShiftRecord& record, const std::vector<ShiftRecord>& in);
    struct Week {
        int64_t aways = 0, done = 0, needsYou = 0;
        bool operator==(const Week&) const = default;
    };
    static std::optional<Week> week(const std::vector<ShiftRecord>& records, double now,
                                    const platform::base::Calendar& calendar);

    // The stored form, both ways; none for a value that is not a whole valid array.
    static std::string encode(const std::vector<ShiftRecord>& records);
    static std::optional<std::vector<ShiftRecord>> decode(std::string_view bytes);

private:
    void save();
    platform::base::Defaults* m_defaults;
};

}  // namespace mv

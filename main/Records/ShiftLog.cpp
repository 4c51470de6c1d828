#include "main/Records/ShiftLog.hpp"

#include <algorithm>
#include <cmath>

#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonRecord.hpp"

namespace mv {

namespace pb = platform::base;

namespace {

double span(const ShiftRecord& r) { return std::max(0.0, r.returnedAt - *r.leftAt); }

pb::Json millis(double seconds) { return seconds * 1000.0; }

// Counts read back from the defaults may be anything an integer holds: the totals stop at the ends.
void addSaturating(int64_t& total, int64_t v) {
    if (__builtin_add_overflow(total, v, &total)) total = v < 0 ? INT64_MIN : INT64_MAX;
}

std::optional<ShiftRecord> decodeRecord(const pb::Json& v) {
    if (!v.is_object()) return std::nullopt;
    pb::JsonRecord r(v);
    ShiftRecord s;
    s.id = r.requiredString("id");
    if (auto l = r.optionalNumber("leftAt")) s.leftAt = *l / 1000.0;
    s.returnedAt = r.requiredNumber("returnedAt") / 1000.0;
    s.mode = r.requiredString("mode");
    if (const pb::Json* c = r.optionalObject("counts")) {
        pb::JsonRecord cr(*c);
        s.counts = HandoverCounts{cr.requiredInt("done"), cr.requiredInt("stopped"), cr.requiredInt("needsYou")};
        if (!cr.ok()) return std::nullopt;
    }
    if (const pb::Json* st = r.optionalObject("stop")) {
        pb::JsonRecord sr(*st);
        HandoverStop stop;
        stop.reason = sr.optionalString("reason");
        if (auto u = sr.optionalNumber("until")) stop.until = *u / 1000.0;
        if (!sr.ok()) return std::nullopt;
        s.stop = stop;
    }
    s.sitrepId = r.optionalString("sitrepId");
    if (!r.ok() || !std::isfinite(s.returnedAt) || (s.leftAt && !std::isfinite(*s.leftAt))) return std::nullopt;
    return s;
}

}  // namespace

std::string ShiftLog::encode(const std::vector<ShiftRecord>& records) {
    pb::Json a = pb::Json::array();
    for (auto& s : records) {
        pb::Json o = pb::Json::object();
        o["id"] = s.id;
        if (s.leftAt) o["leftAt"] = millis(*s.leftAt);
        o["returnedAt"] = millis(s.returnedAt);
        o["mode"] = s.mode;
        if (s.counts) o["counts"] = {{"done", s.counts->done}, {"stopped", s.counts->stopped}, {"needsYou", s.counts->needsYou}};
        if (s.stop) {
            pb::Json st = pb::Json::object();
            if (s.stop->reason) st["reason"] = *s.stop->reason;
            if (s.stop->until) st["until"] = millis(*s.stop->until);
            o["stop"] = st;
        }
        if (s.sitrepId) o["sitrepId"] = *s.sitrepId;
        a.push_back(std::move(o));
    }
    return pb::dump(a);
}

std::optional<std::vector<ShiftRecord>> ShiftLog::decode(std::string_view bytes) {
    if (bytes.size() > kStoredCap) return std::nullopt;
    auto j = pb::parse(bytes);
    if (!j || !j->is_array()) return std::nullopt;
    std::vector<ShiftRecord> out;
    out.reserve(std::min(j->size(), kLimit));
    for (auto& v : *j) {
        auto r = decodeRecord(v);
        if (!r) return std::nullopt;
        out.push_back(std::move(*r));
    }
    return out;
}

ShiftLog::ShiftLog(pb::Defaults* defaults) : m_defaults(defaults) {
    if (!defaults) return;
    auto data = defaults->data(kKey);
    if (!data) return;
    if (auto decoded = decode(*data)) {
        // A log written by hand past the limit keeps its newest-first first 500.
        if (decoded->size() > kLimit) decoded->resize(kLimit);
        records.set(std::move(*decoded));
    }
}

std::optional<ShiftRecord> ShiftLog::record(const std::string& id) const {
    for (auto& r : records.get())
        if (r.id == id) return r;
    return std::nullopt;
}

void ShiftLog::append(ShiftRecord record) {
    auto list = records.get();
    list.insert(list.begin(), std::move(record));
    std::stable_sort(list.begin(), list.end(),
                     [](const ShiftRecord& a, const ShiftRecord& b) { return a.returnedAt > b.returnedAt; });
    if (list.size() > kLimit) list.resize(kLimit);
    records.set(std::move(list));
    save();
}

void ShiftLog::update(const std::string& id, const std::function<void(ShiftRecord&)>& body) {
    auto list = records.get();
    for (auto& r : list) {
        if (r.id != id) continue;
        ShiftRecord copy = r;
        body(copy);
        if (copy == r) return;
        r = std::move(copy);
        records.set(std::move(list));
        save();
        return;
    }
}

void ShiftLog::save() {
    if (!m_defaults) return;
    m_defaults->setData(kKey, encode(records.get()));
}

bool ShiftLog::isLongest(const ShiftRecord& record, const std::vector<ShiftRecord>& in) {
    if (!record.leftAt) return false;
    double mine = span(record);
    int others = 0;
    for (auto& r : in) {
        if (r.id == record.id || !(r.returnedAt < record.returnedAt) || !r.leftAt) continue;
        ++others;
        if (!(span(r) < mine)) return false;
    }
    return others >= 2;
}

std::optional<ShiftLog::Week> ShiftLog::week(const std::vector<ShiftRecord>& records, double now,
                                             const pb::Calendar& calendar) {
    auto w = calendar.weekInterval(now);
    if (!(w.end > w.start)) return std::nullopt;
    Week out;
    for (auto& r : records) {
        // Both ends included, as the interval is given.
        if (r.returnedAt < w.start || r.returnedAt > w.end) continue;
        ++out.aways;
        if (r.counts) {
            addSaturating(out.done, r.counts->done);
            addSaturating(out.needsYou, r.counts->needsYou);
        }
    }
    if (out.aways == 0) return std::nullopt;
    return out;
}

}  // namespace mv

#include "main/Operations/RunReader.hpp"

#include <set>

#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

namespace pb = platform::base;

namespace {

// The run's files as the kernel left them: a link in their place could lead out of the runs folder.
std::optional<FileStamp> runFileStamp(const std::string& path) {
    auto info = pb::lstat(path);
    if (!info.exists || info.isSymlink) return std::nullopt;
    return FileStamp{info.size < 0 ? 0 : static_cast<uint64_t>(info.size), info.mtimeNs};
}

}  // namespace

bool RunReader::readTrace(RunState& run, const FileStamp& stamp) {
    const uint64_t want = std::min<uint64_t>(stamp.size - run.offset, kMaxReadPerPoll);
    auto bytes = pb::readRange(run.traceURL, static_cast<int64_t>(run.offset), static_cast<size_t>(want));
    if (!bytes) return false;   // cannot be opened (or is no regular file): next poll
    run.offset += bytes->size();
    // A pending line that began with a NUL byte is one past the bound: its bytes are skipped to its end.
    bool skipping = !run.pending.empty() && run.pending[0] == '\0';
    size_t start = 0;
    for (;;) {
        size_t nl = bytes->find('\n', start);
        if (nl == std::string::npos) break;
        std::string_view piece(bytes->data() + start, nl - start);
        start = nl + 1;
        if (skipping) {
            skipping = false;
            run.pending.clear();
            continue;
        }
        std::string line = std::move(run.pending);
        run.pending.clear();
        line.append(piece);
        if (line.size() > kMaxPendingLine) {
            pb::Log::line("operations", "run " + run.id + ": a trace line over 1 MB was dropped");
            continue;
        }
        if (line.empty()) continue;
        if (auto j = pb::parse(line); j && j->is_object()) run.apply(*j);
    }
    std::string_view rest(bytes->data() + start, bytes->size() - start);
    if (!skipping && !rest.empty()) {
        if (run.pending.size() + rest.size() > kMaxPendingLine) {
            pb::Log::line("operations", "run " + run.id + ": a trace line over 1 MB was dropped");
            run.pending.assign(1, '\0');
            run.pending.shrink_to_fit();
        } else {
            run.pending.append(rest);
        }
    }
    return true;
}

const std::vector<std::string>* RunReader::names(bool& fresh) {
    fresh = false;
    auto root = pb::lstat(m_root);
    if (!root.exists || !root.isDir) return nullptr;
    const double now = platform::loop::SystemClock::shared().now();
    // A listing taken well after the folder's last change holds every name of it while that change time stays;
    // one taken within the time's granularity of it is taken again.
    if (m_listing && m_listing->mtimeNs == root.mtimeNs && m_listing->inode == root.inode &&
        m_listing->listedAt - root.mtime() > 1.0)
        return &m_listing->names;
    auto listing = pb::listDir(m_root);
    if (listing.empty() && !pb::isDir(m_root)) return nullptr;
    m_listing = Listing{root.mtimeNs, root.inode, now, std::move(listing)};
    fresh = true;
    return &m_listing->names;
}

bool RunReader::poll(double since) {
    bool fresh = false;
    const std::vector<std::string>* listed = names(fresh);
    if (!listed) return false;
    const double settledBefore = platform::loop::SystemClock::shared().now() - kSettleAfter;
    const size_t slice = m_slice++ % kSettledSlices;
    size_t settledSeen = 0;
    bool result = false;
    for (auto& name : *listed) {
        if (name.empty() || name[0] == '.') continue;
        auto it = runs.find(name);
        if (it != runs.end()) {
            auto s = m_settled.find(name);
            if (s != m_settled.end() && s->second && settledSeen++ % kSettledSlices != slice) continue;
        }
        const std::string folder = m_root + "/" + name;
        const std::string statusPath = folder + "/status.json";
        const std::string tracePath = folder + "/trace.jsonl";
        if (pb::lstat(folder).isSymlink) continue;
        auto statusStamp = runFileStamp(statusPath);
        if (!statusStamp) continue;
        if (it == runs.end()) {
            if (statusStamp->mtime() < since) continue;
            it = runs.emplace(name, RunState(name, tracePath)).first;
        }
        auto traceStamp = runFileStamp(tracePath);
        const RunState& known = it->second;
        m_settled[name] = known.status && statusStamp->mtime() < settledBefore &&
                          (!traceStamp || traceStamp->mtime() < settledBefore);
        // Nothing to read: the state is left as it is, uncopied.
        if ((!traceStamp || traceStamp->size == known.offset) && statusStamp == known.statusStamp) continue;
        RunState work = known;
        bool changed = false;
        if (traceStamp) {
            if (traceStamp->size < work.offset) {
                work = RunState(name, work.traceURL);
                changed = true;
            }
            if (work.offset < traceStamp->size && readTrace(work, *traceStamp)) changed = true;
        }
        if (statusStamp != work.statusStamp) {
            if (auto text = pb::readRegular(statusPath, kMaxStatusBytes))
                if (auto j = pb::parse(*text); j && j->is_object()) {
                    work.statusStamp = statusStamp;
                    work.project(*j);
                    changed = true;
                }
        }
        if (changed) {
            it->second = std::move(work);
            result = true;
        }
    }
    if (fresh) {
        std::set<std::string> present(listed->begin(), listed->end());
        for (auto it = runs.begin(); it != runs.end();) {
            if (!present.count(it->first)) {
                m_settled.erase(it->first);
                it = runs.erase(it);
                result = true;
            } else {
                ++it;
            }
        }
    }
    return result;
}

}  // namespace mv

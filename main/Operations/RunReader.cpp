#include "main/Operations/RunReader.hpp"

#include <set>

#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"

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

bool RunReader::poll(double since) {
    auto root = pb::lstat(m_root);
    if (!root.exists || !root.isDir) return false;
    auto names = pb::listDir(m_root);
    if (names.empty() && !pb::isDir(m_root)) return false;
    bool result = false;
    std::set<std::string> listed(names.begin(), names.end());
    for (auto& name : names) {
        if (name.empty() || name[0] == '.') continue;
        const std::string folder = m_root + "/" + name;
        const std::string statusPath = folder + "/status.json";
        const std::string tracePath = folder + "/trace.jsonl";
        if (pb::lstat(folder).isSymlink) continue;
        auto statusStamp = runFileStamp(statusPath);
        if (!statusStamp) continue;
        auto it = runs.find(name);
        if (it == runs.end()) {
            if (statusStamp->mtime() < since) continue;
            it = runs.emplace(name, RunState(name, tracePath)).first;
        }
        RunState work = it->second;
        bool changed = false;
        if (auto traceStamp = runFileStamp(tracePath)) {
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
    for (auto it = runs.begin(); it != runs.end();) {
        if (!listed.count(it->first)) {
            it = runs.erase(it);
            result = true;
        } else {
            ++it;
        }
    }
    return result;
}

}  // namespace mv

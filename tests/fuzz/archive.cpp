// The safe unpacker, as update and pose packages go through it: whatever the archive, nothing is written outside
// the destination, nothing but regular files and folders is made, a refused archive leaves the destination
// empty, and an accepted one holds exactly the members it lists, within the caps, hashed as written.
#include "platform/base/Files.hpp"
#include "platform/services/Archive.hpp"
#include "platform/services/Crypto.hpp"
#include "tests/fuzz/Fuzz.hpp"

#include <filesystem>

namespace fs = std::filesystem;
namespace ar = platform::services::Archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [choice, bytes] = fuzz::split(fuzz::bytes(data, size));
    const std::string archive = fuzz::writeScratch("archive.tar", bytes);
    const std::string root = fuzz::scratch() + "/unpack";
    const std::string destination = root + "/into";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(destination);
    ar::Options options;
    // Small caps now and then, so the refusals past them are reached.
    if (choice & 1) options.limits.maxMembers = 1 + (choice >> 4);
    if (choice & 2) options.limits.maxTotalBytes = 1 + (choice >> 2) * 16;
    ar::Result result = ar::unpack(archive, destination, options);

    // Nothing beside the destination, whatever happened.
    size_t besides = 0;
    for (const auto& e : fs::directory_iterator(root)) besides += e.path() != destination;
    FUZZ_CHECK(besides == 0);
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(destination); it != fs::recursive_directory_iterator(); ++it) {
        auto status = it->symlink_status();
        FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
        found.push_back(it->path());
    }
    if (!result.ok()) {
        FUZZ_CHECK(found.empty());
        return 0;
    }
    FUZZ_CHECK(static_cast<int64_t>(result.members.size()) <= options.limits.maxMembers);
    FUZZ_CHECK(result.bytes <= options.limits.maxTotalBytes);
    int64_t total = 0;
    for (const auto& m : result.members) {
        FUZZ_CHECK(!m.path.empty() && m.path[0] != '/');
        for (const auto& part : fs::path(m.path)) FUZZ_CHECK(part != ".." && part != ".");
        const std::string at = destination + "/" + m.path;
        if (m.folder) {
            FUZZ_CHECK(fs::is_directory(fs::symlink_status(at)));
            continue;
        }
        FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(at)));
        FUZZ_CHECK(static_cast<int64_t>(fs::file_size(at)) == m.size);
        total += m.size;
        auto content = platform::base::readFile(at);
        FUZZ_CHECK(content.has_value());
        FUZZ_CHECK(m.sha256 == platform::services::Crypto::sha256Hex(*content));
    }
    FUZZ_CHECK(total == result.bytes);
    // Every file and folder made is a member, or a folder on the way to one.
    for (const auto& p : found) {
        std::string relative = fs::relative(p, destination).string();
        bool named = false;
        for (const auto& m : result.members)
            named = named || m.path == relative || m.path.rfind(relative + "/", 0) == 0;
        FUZZ_CHECK(named);
    }
    return 0;
}

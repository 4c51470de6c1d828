// procket's readers of /proc files from their bytes: stat, status, cmdline, the boot time, descriptor links and
// the kernel's socket dump. A parse that succeeds holds exactly what the text says.
#include "procket/ProcFs.hpp"
#include "procket/UnixSockets.hpp"
#include "tests/fuzz/Fuzz.hpp"

#include <string>
#include <vector>

using namespace mv::procket;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [choice, text] = fuzz::split(fuzz::bytes(data, size));
    switch (choice % 6) {
        case 0: {
            // cmdline: NUL-separated; joined back with NULs it is the text again (one trailing NUL aside).
            auto args = parseCmdline(text);
            if (args) {
                std::string joined;
                for (const std::string& a : *args) {
                    FUZZ_CHECK(a.find('\0') == std::string::npos);
                    FUZZ_CHECK(validUtf8(a));
                    joined += a;
                    joined += '\0';
                }
                std::string_view t = text;
                FUZZ_CHECK(joined == t || (!joined.empty() && joined.substr(0, joined.size() - 1) == t));
            }
            break;
        }
        case 1: {
            auto stat = parseStat(text);
            if (stat) FUZZ_CHECK(text.find(')') != std::string_view::npos);
            break;
        }
        case 2: (void)parseStatusUids(text); break;
        case 3: (void)parseBootTime(text); break;
        case 4: {
            auto inode = inodeOf(text, "socket");
            if (inode) FUZZ_CHECK(text.substr(0, 8) == "socket:[" && text.back() == ']');
            (void)parsePid(text);
            break;
        }
        case 5: {
            // The socket dump as the kernel sends it, in an aligned buffer as recvfrom fills one.
            std::vector<char> buffer(text.begin(), text.end());
            std::unordered_map<uint64_t, UnixSocketInfo> found;
            (void)readSocketDump(buffer.data(), buffer.size(), found);
            break;
        }
    }
    return 0;
}

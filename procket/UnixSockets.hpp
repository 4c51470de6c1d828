#pragma once
// What the kernel's socket diagnostics report about local (AF_UNIX) sockets, keyed by socket inode.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace mv::procket {

struct UnixSocketInfo {
    bool named = false;     // bound to a path or an abstract name
    uint64_t peer = 0;      // inode of the connected peer, 0 when none
    uint64_t received = 0;  // bytes waiting in its receive queue (a datagram socket: its first datagram only)
    bool datagram = false;  // SOCK_DGRAM: the kernel reports only the first waiting datagram's size
};

// One reply of the kernel's socket dump (netlink messages, aligned as recvfrom fills a buffer) read into found:
// more to come, the dump's end, or a failure (an error message).
enum class DumpRead { more, done, failed };
DumpRead readSocketDump(const char* bytes, size_t size, std::unordered_map<uint64_t, UnixSocketInfo>& found);

class UnixSockets {
public:
    // Taken on first use and again when an inode is missing (a socket made after the last dump).
    // Nothing when the diagnostics interface cannot be used.
    std::optional<UnixSocketInfo> find(uint64_t inode, bool& available);
    std::optional<UnixSocketInfo> findCached(uint64_t inode) const;

private:
    bool dump();
    bool dumped_ = false;
    bool available_ = false;
    std::unordered_map<uint64_t, UnixSocketInfo> sockets_;
};

} // namespace mv::procket

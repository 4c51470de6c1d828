#include "procket/UnixSockets.hpp"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace mv::procket {

namespace {

struct Request {
    nlmsghdr header;
    unix_diag_req request;
};

} // namespace

DumpRead readSocketDump(const char* bytes, size_t size, std::unordered_map<uint64_t, UnixSocketInfo>& found) {
    auto* h = reinterpret_cast<const nlmsghdr*>(bytes);
    int len = int(size);
    for (; NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
        if (h->nlmsg_type == NLMSG_DONE) return DumpRead::done;
        if (h->nlmsg_type == NLMSG_ERROR) return DumpRead::failed;
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) continue;
        auto* msg = static_cast<const unix_diag_msg*>(NLMSG_DATA(h));
        UnixSocketInfo info;
        info.datagram = msg->udiag_type == SOCK_DGRAM;
        int attrLen = int(h->nlmsg_len - NLMSG_LENGTH(sizeof *msg));
        auto* attr = reinterpret_cast<const rtattr*>(msg + 1);
        for (; RTA_OK(attr, attrLen); attr = RTA_NEXT(attr, attrLen)) {
            size_t payload = RTA_PAYLOAD(attr);
            switch (attr->rta_type) {
            case UNIX_DIAG_NAME:
                // An abstract name begins with a NUL byte and is still a name.
                info.named = payload > 0;
                break;
            case UNIX_DIAG_PEER:
                if (payload >= sizeof(uint32_t)) {
                    uint32_t peer;
                    std::memcpy(&peer, RTA_DATA(attr), sizeof peer);
                    info.peer = peer;
                }
                break;
            case UNIX_DIAG_RQLEN:
                if (payload >= sizeof(unix_diag_rqlen)) {
                    unix_diag_rqlen q;
                    std::memcpy(&q, RTA_DATA(attr), sizeof q);
                    info.received = q.udiag_rqueue;
                }
                break;
            default:
                break;
            }
        }
        found[msg->udiag_ino] = info;
    }
    return DumpRead::more;
}

bool UnixSockets::dump() {
    dumped_ = true;
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return available_ = false;

    Request req {};
    req.header.nlmsg_len = sizeof req;
    req.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    req.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.header.nlmsg_seq = 1;
    req.request.sdiag_family = AF_UNIX;
    req.request.udiag_states = ~0u;
    req.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER | UDIAG_SHOW_RQLEN;

    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &req, sizeof req, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) != ssize_t(sizeof req)) {
        ::close(fd);
        return available_ = false;
    }

    std::unordered_map<uint64_t, UnixSocketInfo> found;
    std::vector<char> buf(64 * 1024);
    bool done = false, ok = true;
    while (!done && ok) {
        sockaddr_nl from {};
        socklen_t fromLen = sizeof from;
        // MSG_TRUNC reports the whole length, so a message cut off by the buffer is noticed.
        ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0 || size_t(n) > buf.size() || from.nl_pid != 0) {
            ok = false;
            break;
        }
        DumpRead read = readSocketDump(buf.data(), size_t(n), found);
        done = read == DumpRead::done;
        ok = read != DumpRead::failed;
    }
    ::close(fd);
    if (!ok) return available_ = false;
    sockets_ = std::move(found);
    return available_ = true;
}

std::optional<UnixSocketInfo> UnixSockets::find(uint64_t inode, bool& available) {
    if (!dumped_) dump();
    auto hit = findCached(inode);
    if (!hit && available_) {
        dump();
        hit = findCached(inode);
    }
    available = available_;
    return hit;
}

std::optional<UnixSocketInfo> UnixSockets::findCached(uint64_t inode) const {
    auto it = sockets_.find(inode);
    if (it == sockets_.end()) return std::nullopt;
    return it->second;
}

} // namespace mv::procket

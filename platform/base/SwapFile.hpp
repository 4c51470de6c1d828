#pragma once
// A small file rewritten every few seconds, without making and removing a file each time: the new bytes go into
// a spare file beside it, which then trades places with it in one step (renameat2 RENAME_EXCHANGE), so the
// spare holds the previous version until the next write. A reader opening the path gets the old or the new whole
// file, never half of one; a spare someone still holds open is left to them and made anew. Nothing is synced:
// for files whose loss on a crash costs nothing.
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/base/Error.hpp"

namespace platform::base {

// `spareName`: a bare file name in the same folder, the application's own. A spare that is not a plain file of
// this user with one link, open nowhere else (a link, another's file, a reader's) is never written through: it is
// removed and made anew; one that cannot be removed (a folder with entries) leaves the write to a temporary.
// Without leases on the file system the spare is made anew for every write; without exchange, or with something
// other than a plain file at `path`, it is renamed over `path` as a temporary would be. A missing folder is an error. The file ends with exactly `mode`.
bool writeBySwap(const std::string& path, std::string_view bytes, const std::string& spareName, mode_t mode = 0600,
                 Error* error = nullptr);

}  // namespace platform::base

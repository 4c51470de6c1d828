#pragma once
// A fresh folder per test, removed afterwards.
#include <cstdlib>
#include <string>

#include "platform/base/Files.hpp"

namespace testsupport {

struct TempDir {
    std::string path;
    TempDir() {
        std::string templ = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/mvbase.XXXXXX";
        char* made = ::mkdtemp(templ.data());
        path = made ? made : "";
    }
    ~TempDir() { platform::base::removeTree(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

}  // namespace testsupport

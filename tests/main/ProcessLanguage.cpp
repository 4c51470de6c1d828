// The application's tests run with the language resolver the process entry installs, so the library's texts
// follow UILanguage as they do in the application.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvLanguage.hpp"
#include "main/Sync/UILanguage.hpp"

namespace {

struct ApplicationLanguage : ::testing::Environment {
    void SetUp() override {
        mv::MvLanguage::setResolver([] { return mv::UILanguage::isChinese() ? mv::MvLanguage::zh : mv::MvLanguage::en; });
    }
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new ApplicationLanguage);

}  // namespace

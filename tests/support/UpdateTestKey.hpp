#pragma once
// The public half of the key the test tool signs test update archives with (tests/peers/feed/make.mjs holds its
// private half). It exists only in the tests: no build of the application takes it.
namespace mv::testkit {
inline constexpr const char* kTestOnlyPublicKey = "Upu89BhL5irkhrJNIxahc3n9vEs9/8uhKifI1E4mx3A=";
}

#pragma once

namespace salvix::test {

// How many times slower a program of this build runs than a plain one: the
// hang guards inside a test (a deadline on an event loop, a wait for a
// socket) are multiplied by it, as ctest's own time limits are for the
// instrumented builds. A guard only: no test may depend on the speed.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kLentitud = 10;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kLentitud = 4;
#else
inline constexpr int kLentitud = 1;
#endif

} // namespace salvix::test

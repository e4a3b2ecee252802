// The processor time this process has taken, in milliseconds, natively and
// under node (where std::clock reads the wall clock): the benchmarks' clock.
#pragma once

#include <ctime>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

EM_JS(double, processMilliseconds, (), {
  const used = process.cpuUsage();
  return (used.user + used.system) / 1000;
});
#else
inline double processMilliseconds() {
  return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}
#endif

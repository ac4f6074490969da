#include "database/db_progress.h"

#include <cstdio>

namespace veltra {

std::string EstimatedTimeText(int64_t elapsedCs, int64_t done, int64_t maximum) {
  int64_t remaining = 0;
  if (done > 0 && maximum > done && elapsedCs > 0) remaining = elapsedCs * maximum / done - elapsedCs;
  const int64_t seconds = remaining / 100;
  char buf[64];
  std::snprintf(buf, sizeof buf, "Estimated time %02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return buf;
}

}  // namespace veltra

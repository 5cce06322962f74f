// What the update window says: the label text for each status code of the agent, and the
// question asked before a new version is downloaded.
#pragma once

#include <cstdint>
#include <string>

// The label text for an agent status code; codes outside 0 to 10 get "未定義なエラー".
std::string StatusText(int code);

// The confirmation question for version `new_ver`. Its line break is LF followed by CR.
std::string ConfirmDownloadText(const std::string& new_ver);

// The progress bar's percentage of `progress` between `min` and `max`, rounded down; 0 when
// the range is empty. Computed in 64 bits, so sizes beyond 21 MB do not overflow.
int GaugePercent(std::int32_t min, std::int32_t max, std::int32_t progress);

#pragma once
#include <cstdint>

// The update client's results for the news pane: value the address of a
// CQK3NewsBundle (for the call only), or the string id of a failure.
inline constexpr uint32_t msgNewsResult = 0xFF001152;
inline constexpr uint32_t msgNewsCheckFailed = 0xFF001153;
// The update client's progress and outcome notices.
inline constexpr uint32_t msgUpdateFileDefsRead = 0xFF0F0000;
inline constexpr uint32_t msgUpdateTransferFailed = 0xFF0F0001;
inline constexpr uint32_t msgUpdateStatusText = 0xFF0F0004;
inline constexpr uint32_t msgUpdateProgress = 0xFF0F0005;
inline constexpr uint32_t msgUpdateFailureHeading = 0xFF0F0006;
inline constexpr uint32_t msgUpdateDownloadArrived = 0xFF0F0007;
inline constexpr uint32_t msgUpdateUpdaterArrived = 0xFF0F0008;
inline constexpr uint32_t msgUpdateRefused = 0xFF0F000A;
inline constexpr uint32_t msgUpdateDownloadFailed = 0xFF0F000B;
inline constexpr uint32_t msgUpdateReceivingUpdater = 0xFF0F000D;
inline constexpr uint32_t msgUpdateSessionWanted = 0xFF0F000E;
inline constexpr uint32_t msgUpdateDownloadWhole = 0xFF0F000F;
inline constexpr uint32_t msgUpdateDownloadText = 0xFF0F0010;
inline constexpr uint32_t msgUpdateRefusedQuietly = 0xFF0F0013;

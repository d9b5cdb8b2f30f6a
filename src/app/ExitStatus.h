// The program's exit statuses.
#pragma once

namespace quillmap {

inline constexpr int kExitSuccess = 0;  // converted, or help asked for
inline constexpr int kExitFailure = 1;  // the conversion failed
inline constexpr int kExitUsage = 2;    // the command line is incomplete

}  // namespace quillmap

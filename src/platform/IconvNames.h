// The name iconv knows a Windows code page by, which differs between C
// libraries; empty for none.
#pragma once

#include <cstdint>
#include <string>

namespace quillmap::platform {

std::string iconvName(std::uint32_t codePage);

}  // namespace quillmap::platform

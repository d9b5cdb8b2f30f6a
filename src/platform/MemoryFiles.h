// The files of a build without a file system (the browser's): the platform
// calls of PlatformWeb.cpp open, map, write and list these named byte
// buffers and nothing else, so that the program runs over bytes handed to
// it as it runs over files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quillmap::platform {

// Room for a file of `size` bytes named `name`, replacing one held by that
// name, for the caller to fill; null when memory runs out.
std::uint8_t* holdFile(const std::string& name, std::size_t size);
// The bytes of the file named `name`, or none when there is no such file.
std::span<const std::uint8_t> heldFile(const std::string& name);
// Whether a file of that name is held.
bool holdsFile(const std::string& name);
void dropFile(const std::string& name);

}  // namespace quillmap::platform

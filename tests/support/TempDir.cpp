/*
 * Makes a newly named folder under tmp in the working directory and removes it on destruction, and
 * reads and writes whole files in binary mode.
 */
#include "support/TempDir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quillmap::testing {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = std::to_string(seed());
    name += '-';
    name += std::to_string(counter++);
    std::filesystem::path candidate = std::filesystem::current_path() / "tmp" / name;
    std::filesystem::create_directories(candidate.parent_path());
    // This returns false for a folder that already exists, so one that another test made is not
    // taken over; the next attempt draws a new name.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace quillmap::testing

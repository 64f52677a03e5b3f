#pragma once

// What the fuzz targets share: a scratch folder of the process and whole-file writes into it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// A folder of this process (in /dev/shm where there is one, else the temp folder), made on first use.
const std::filesystem::path& scratch();

// Writes the bytes to the path, replacing the file.
void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

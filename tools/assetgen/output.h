// File output of the generator: every file is written under a temporary name beside its
// target and renamed into place, so a reader never sees half a file even when two builds
// run the generator at the same time.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace p8::assetgen {

// A unique temporary name in the directory of `target` (process id plus a counter).
std::filesystem::path tempNameFor(const std::filesystem::path& target);

// Calls writer(tempPath); on success renames the temporary file onto `target`, otherwise
// removes it. Creates the parent directory when missing. Logs and returns false on failure.
bool writeAtomically(const std::filesystem::path& target,
                     const std::function<bool(const std::filesystem::path&)>& writer);

// Copies `from` to `to` through writeAtomically.
bool copyAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes a text file atomically.
bool writeTextAtomically(const std::filesystem::path& target, const std::string& text);

}  // namespace p8::assetgen

// The game's fonts: copies of the system DejaVu fonts with their license note.
#include <SDL.h>

#include "assets.h"
#include "output.h"
#include "text.h"

namespace p8::assetgen {

namespace {

// Makes an asset that copies an existing file instead of drawing one. The lambda holds its own
// copy of `from` because it runs long after this call has returned.
Asset copied(std::string path, std::string purpose, std::filesystem::path from) {
  return {std::move(path), std::move(purpose),
          [from](const std::filesystem::path& file, std::string& size) {
            std::error_code ec;
            // Asking for the size first also detects a missing source, so the log can name the
            // package to install.
            auto bytes = std::filesystem::file_size(from, ec);
            if (ec) {
              SDL_Log("assetgen: missing %s (install fonts-dejavu-core)", from.c_str());
              return false;
            }
            // Rounds to the nearest KiB: 1535 bytes give 1 and 1536 give 2.
            size = std::to_string((bytes + 512) / 1024) + " KiB";
            return copyAtomically(from, file);
          }};
}

}  // namespace

void addFontAssets(Catalogue& c) {
  c.push_back(
      copied("fonts/DejaVuSans.ttf", "Regular text face", systemFontDir() / "DejaVuSans.ttf"));
  c.push_back(copied("fonts/DejaVuSans-Bold.ttf", "Bold face: titles, numbers, buttons",
                     systemFontDir() / "DejaVuSans-Bold.ttf"));
  c.push_back(copied("fonts/LICENSE-DejaVu.txt", "License note of the DejaVu fonts",
                     "/usr/share/doc/fonts-dejavu-core/copyright"));
}

}  // namespace p8::assetgen

// Things the player must hear about that no screen of the game asked for: the store could not
// save, saved late, or started afresh. The platform posts them from wherever they happen (the
// store's retry thread included); the scene that owns a toast takes them when a toast does not
// get in the way of play, and shows each kind once per run.
#pragma once

#include <optional>
#include <string_view>

namespace p8 {

enum class Notice {
  StoreReadOnly,        // the saved game is read, but nothing will be saved this run
  StoreBusy,            // saving failed for now; changes are kept and retried
  StoreSavedLater,      // the kept changes reached the file
  StoreNotSavedAtExit,  // the game is closing with changes that could not be saved
  StoreMovedAside,      // the saved game was damaged, kept aside, and a fresh one started
  StorageRefused,       // the browser refused storage; nothing will be saved this run
};

namespace notices {

// Queues `n` unless that kind was already posted this run. Safe from any thread.
void post(Notice n);
// The oldest notice not yet taken.
std::optional<Notice> take();
// The same, left in the queue.
std::optional<Notice> peek();
// A notice that cannot wait for a quiet moment: the game is closing.
constexpr bool urgent(Notice n) { return n == Notice::StoreNotSavedAtExit; }
// True while a notice waits.
bool pending();
// The words the player sees.
std::string_view text(Notice n);
// Forgets every notice, taken or not (a fresh run; for tests and tools).
void reset();

}  // namespace notices
}  // namespace p8

/*
 * Takes at most one waiting notice per update and shows it through NotficationManager::show. An
 * urgent one at the head of the queue skips the quiet and gap waits that hold back the others.
 */
#include "play/notice_toasts.h"

#include <string>

#include "platform/notice.h"
#include "platform/time.h"
#include "play/notfication_manager.h"

namespace p8 {

void NoticeToasts::update() {
  const double now = Time::unscaledTime();
  if (const auto next = notices::peek(); messageObj && next && notices::urgent(*next)) {
    notices::take();
    lastShown_ = now;
    ++shown_;
    NotficationManager::show(*messageObj, parent, std::string(notices::text(*next)), {}, false, 0,
                             rise, riseSeconds);
    return;
  }
  // The result of a shot (its lives toast, the windows) has the screen until it has settled.
  if (quiet && !quiet()) {
    quietSince_ = -1;
    return;
  }
  if (quietSince_ < 0) quietSince_ = now;
  if (!messageObj || !notices::pending()) return;
  // Both waits must be over: with quiet since 10 s and the last toast at 9 s, the defaults allow
  // the next at 13 s.
  if (now - quietSince_ < settleSeconds || now - lastShown_ < gapSeconds) return;
  const auto n = notices::take();
  if (!n) return;
  lastShown_ = now;
  ++shown_;
  NotficationManager::show(*messageObj, parent, std::string(notices::text(*n)), {}, false, 0, rise,
                           riseSeconds);
}

}  // namespace p8

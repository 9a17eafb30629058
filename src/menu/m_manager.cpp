/*
 * Builds the map in one pass over World's children: each button is first given its number and the
 * unlocked look, then locked again if it lies above the stored level. The button whose label
 * matches that level gets the flag and decides the scroll. Numbers come from the child order.
 */
#include "menu/m_manager.h"

#include "platform/store.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_rect.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "shell/stored_keys.h"

namespace p8 {

void MManager::setMap() {
  if (!World) return;
  Canvas::forceUpdateCanvases();  // the buttons' world positions are read below
  const int reach = PlayerPrefs::getInt(stored::kReachLevel, stored::kReachLevelDefault);
  // One slot per child, null where a child has no Button, so index i stays level i + 1.
  lvlBtn.assign(static_cast<std::size_t>(World->childCount()), nullptr);
  for (int i = 0; i < World->childCount(); ++i) {
    const int n = i + 1;
    Button* button = World->child(i)->object().getComponent<Button>();
    lvlBtn[static_cast<std::size_t>(i)] = button;
    if (!button) continue;
    SceneObject& o = button->object();
    Text* label = o.getComponentInChildren<Text>(true);
    if (label) {
      label->setText(std::to_string(n));
      label->setEnabled(true);
    }
    Text* first = o.childCount() > 0 ? o.child(0)->getComponent<Text>() : nullptr;
    o.setName("Level" + (first ? first->text() : std::string()));
    Image* image = o.getComponent<Image>();
    if (image) {
      image->setSprite(Unlocked);
      image->setRaycastTarget(true);
    }
    if (reach < n) {
      if (image) {
        image->setSprite(Locked);
        image->setRaycastTarget(false);
      }
      if (label) label->setEnabled(false);
    }
    // A stored level beyond the last button matches no label, which leaves flag, stored position
    // and scroll untouched.
    if (label && label->text() == std::to_string(reach)) {
      if (SceneObject* flag = Prefabs::instantiate("Flag")) {
        Avatar = flag;
        flag->transform().setParent(&o.transform(), false);
        flag->transform().setPosition(o.transform().position());
      }
      const Vec3 at = o.transform().position();
      stored::setMapPosition(at.x, at.y);
      const float x = stored::mapX(), y = stored::mapY();
      Transform* parent = World->parent();
      if (RectTransform* content =
              parent ? parent->object().getComponent<RectTransform>() : nullptr) {
        const float localX = uiWorldToLocal(content->transform()).multiplyPoint({x, y, 0}).x;
        // Moves the content towards smaller x only: with the button at local x 500, -200 becomes
        // -500 while -600 stays.
        if (content->anchoredPosition().x > -localX) content->setAnchoredX(-localX);
      }
    }
  }
}

}  // namespace p8

// The interface widgets in one include: layout rectangles, canvases and the event system,
// images, text, buttons, sliders, scroll views, layout groups, stock sprites and tweens.
#pragma once

#include "platform/ui_canvas.h"
#include "platform/ui_event.h"
#include "platform/ui_graphic.h"
#include "platform/ui_rect.h"
#include "platform/ui_sprites.h"
#include "platform/ui_text.h"
#include "platform/ui_tween.h"
#include "platform/ui_widgets.h"

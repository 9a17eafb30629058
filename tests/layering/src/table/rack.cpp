#include "../cue/cue_controller.h"
#include "table/rack.h"

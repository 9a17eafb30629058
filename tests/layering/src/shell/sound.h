#pragma once
#include "play/level.h"
#include "platform/object.h"

#pragma once
#include "shell/sound.h"

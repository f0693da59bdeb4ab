// The program's shared helper routines, in four groups.
#pragma once

#include "AppSubFont.h"
#include "AppSubMsgBox.h"
#include "AppSubSystem.h"
#include "AppSubText.h"

// The program's shared helper routines, in four groups.
#pragma once

#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubSystem.h"
#include "app/shared/AppSubText.h"

// The Qt test programs' precompiled header: the program's own set and the test framework.
#pragma once

#include "cmake/pch/QvPchQt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gtest/gtest.h>

#include "server/frame.h"

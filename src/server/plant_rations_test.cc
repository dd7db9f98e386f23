#include <gtest/gtest.h>

#include "server/plant_rations.h"

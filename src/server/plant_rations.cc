#include "server/plant_rations.h"

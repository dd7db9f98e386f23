#include "server/frame.h"

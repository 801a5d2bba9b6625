#include "core/global.h"

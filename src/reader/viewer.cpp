#include "reader/viewer.h"

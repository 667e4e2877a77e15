#include "document/image.h"

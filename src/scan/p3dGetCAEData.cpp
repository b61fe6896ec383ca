#include "scan/p3dGetCAEData.h"
// Implementation in progress.

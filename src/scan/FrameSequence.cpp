#include "scan/FrameSequence.h"
// Implementation in progress.

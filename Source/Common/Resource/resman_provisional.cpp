// PROVISIONAL fixed-resource-file entry point: the final interface with the
// least body. The resource work replaces this file whole.
#include "Source/Common/Resource/resman.h"

void ResManInit() {}

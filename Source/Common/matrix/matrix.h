// Matrices and matrix stacks.
#pragma once
#include "platform/types.h"

// Starts the matrix module with that many user stacks.
u32 MatInit(u32 numUserStacks);
// Stops the matrix module.
u32 MatShutdown();
// Creates user stack index with count matrices.
u32 MatNewStack(u32 index, u32 count);
// Deletes a user stack.
u32 MatDelStack(u32 index);
// Makes a stack current.
void MatSetStack(u32 index);

// Quicksort of records keyed by the f32 in their first four bytes.
#pragma once
#include "platform/types.h"

// Sorts ascending by key; recordSize 8 sorts 8-byte records, any other value
// 16-byte records. Counts below 10 use an insertion sort.
void SpecialQuickSort(void* records, u32 count, u32 recordSize);

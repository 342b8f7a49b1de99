// Memory-card flow group: the calls the flow modules make.
#pragma once
#include "Source/Common/MemoryCard/memcard.h"
#include "platform/types.h"

void MemoryCardStartGroup();
void MemoryCardStopGroup();
void MemoryCardEnablePolling(u8 on);
void MemoryCardSetPollingType(int stage);
void MemoryCardSetPort(MemCPortE port);

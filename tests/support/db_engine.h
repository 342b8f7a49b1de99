// The database engine as the database tests put it up: the database heap at
// its fixed address and the engine on it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/types.h"

// Puts up the database heap, the engine's memory layer on it and the engine,
// whose databases may take maxMem bytes (0: the engine's default). The memory
// manager must be up. Fails naming the step that did not come up.
::testing::AssertionResult TestDbEngineUp(u32 maxMem);

// Builds a readable database source into the game database (created with
// 0xB4000 bytes) and makes it the default. Fails naming the step.
::testing::AssertionResult TestDbLoadSource(const std::string& source);

// The sample database's image, built once per test program (call it before
// the engine is up, e.g. in SetUpTestSuite: it builds on an engine of its own).
std::vector<u8>& TestSampleDbImage();

// Loads the sample database's image into the game database (created with
// 0xB4000 bytes) and makes it the default. Fails naming the step.
::testing::AssertionResult TestSampleDbLoad();

// The memory manager with a main heap of the given size as the default heap,
// the database engine on its heap (databases up to 0xB4000 bytes) and the
// statement layer: what the game's database tests stand on.
::testing::AssertionResult TestGameDbUp(u32 mainHeapBytes);

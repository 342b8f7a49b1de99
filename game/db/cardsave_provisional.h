// Faults of the provisional save layer, for tests; goes with it.
#pragma once
struct CardSaveProvisionalT {
  bool failBuild = false;  // the save image cannot be built
  bool failLoad = false;   // loading the image into the database fails
  int loads = 0;
};
CardSaveProvisionalT& CardSaveProvisional();

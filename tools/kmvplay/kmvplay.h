// Decodes a movie of a movie file through the movie player to PNG pictures.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace kmvplay {

// Plays movie `index` of the resource file image (such as movies.dat) frame by
// frame through the player's decoder, converting each picture as the
// interface videos do, and writes DIR/frame_NNNN.png. Starts and stops the
// memory and stream modules itself. The number of frames goes to *frames.
bool PlayToPngs(const std::vector<u8>& file, u32 index, const std::string& dir, u32* frames, std::string* error);

// Starts what the player needs: the memory module with the default heap it
// allocates from, the stream module and the KMV codec.
void StartMovieServices();

}  // namespace kmvplay

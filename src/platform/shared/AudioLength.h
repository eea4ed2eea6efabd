// Clip lengths read from file headers, without decoding and without an audio device:
// OGG Vorbis / Opus (last granule position ÷ sample rate) and RIFF WAV (data size ÷ byte rate).
#pragma once

#include <string>

namespace platform::shared {

/// Seconds of audio in an OGG or WAV file; false for anything unreadable.
bool ReadAudioLength(const std::string& file, double& seconds);
/// The same for bytes already in memory.
bool ReadAudioLengthFromBytes(const std::string& bytes, double& seconds);

}  // namespace platform::shared

#pragma once
// ALSA configurations the tests point ALSA_CONFIG_PATH at, so that no test
// depends on, or sounds at, the machine's own sound device.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quad3::testing {

// A configuration whose default device records what is played into
// `recording`, as raw 16-bit samples, at the pace of a real device.
inline std::string RecordingAlsaConfig(const std::filesystem::path& recording) {
  return "pcm.!default {\n"
         "  type file\n"
         "  slave.pcm { type null }\n"
         "  file \"" +
         recording.string() +
         "\"\n"
         "  format \"raw\"\n"
         "}\n";
}

// The samples a recording device wrote (none when it never opened).
inline std::vector<std::int16_t> ReadRecording(const std::filesystem::path& recording) {
  std::ifstream in(recording, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
  // An empty vector's data() may be null, which memcpy must never be given.
  if (!samples.empty()) {
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
  }
  return samples;
}

}  // namespace quad3::testing

#pragma once
// Values worked out by hand for the quad arithmetic and its texts. Both the
// library and the exact reference are held to them.

#include <array>
#include <cstdint>
#include <string_view>

#include "quad/dimensions.h"

namespace quad3::worked {

// The nine lengths in QuadDimensions order, as single bit patterns, and the
// same lengths to six decimals as a builder would read them.
struct Design {
  float frequency;
  std::array<std::uint32_t, 9> bits;
  std::array<double, 9> shown;
};

inline constexpr Design kDesigns[] = {
    {14.2f,
     {0x428D8C9F, 0x418D8C9F, 0x41482E52, 0x4294A074, 0x4194A074, 0x415230A3, 0x428678CA,
      0x418678CA, 0x413E2C01},
     {70.774651, 17.693663, 12.511309, 74.313385, 18.578346, 13.136874, 67.235916, 16.808979,
      11.885743}},
    {4.0f,
     {0x437B4000, 0x427B4000, 0x4231A91C, 0x4383E800, 0x4283E800, 0x423A8B2A, 0x436EB000,
      0x426EB000, 0x4228C70E},
     {251.25, 62.8125, 44.415146, 263.8125, 65.953125, 46.635902, 238.6875, 59.671875, 42.194389}},
    // The largest lengths ever shown; the director is exactly 954.75 only
    // because 0.95 is the single 0.949999988...
    {1.0f,
     {0x447B4000, 0x437B4000, 0x4331A91C, 0x4483E800, 0x4383E800, 0x433A8B2A, 0x446EB000,
      0x436EB000, 0x4328C70E},
     {1005, 251.25, 177.660583, 1055.25, 263.8125, 186.54361, 954.75, 238.6875, 168.777557}},
    {500.0f,
     {0x4000A3D7, 0x3F00A3D7, 0x3EB5ECA8, 0x4007126F, 0x3F07126F, 0x3EBF054A, 0x3FF46A7F,
      0x3EF46A7F, 0x3EACD406},
     {2.01, 0.5025, 0.355321, 2.1105, 0.527625, 0.373087, 1.9095, 0.477375, 0.337555}},
};

struct Rendered {
  float value;
  std::string_view text;
};

inline constexpr Rendered kRendered[] = {
    {0.3553f, "  0.4 feet"},
    {0.5025f, "  0.5 feet"},
    {0.04f, "  0.0 feet"},
    {0.05f, "  0.1 feet"},
    {0.25f, "  0.3 feet"},
    {2.01f, "  2.0 feet"},
    // The single nearest 9.95 lies below the half.
    {9.95f, "  9.9 feet"},
    {62.8125f, " 62.8 feet"},
    {99.95f, " 99.9 feet"},
    // Exact binary ties go up, not to even.
    {251.25f, "251.3 feet"},
    {263.8125f, "263.8 feet"},
    {954.75f, "954.8 feet"},
    {999.94f, "999.9 feet"},
    // Four digits are decided after rounding.
    {999.95f, "%1000.0 feet"},
    {1005.0f, "%1005.0 feet"},
    {1055.25f, "%1055.3 feet"},
    {1234567.0f, "%1234567.0 feet"},
};

// Typed text to the nine results-screen texts, top to bottom: reflector,
// driven, director, each as wire, quarter and drill hole.
struct EndToEnd {
  std::string_view typed;
  std::array<std::string_view, 9> screen;
};

inline constexpr EndToEnd kEndToEnd[] = {
    {"14.2",
     {" 74.3 feet", " 18.6 feet", " 13.1 feet", " 70.8 feet", " 17.7 feet", " 12.5 feet",
      " 67.2 feet", " 16.8 feet", " 11.9 feet"}},
    {"1",
     {"%1055.3 feet", "263.8 feet", "186.5 feet", "%1005.0 feet", "251.3 feet", "177.7 feet",
      "954.8 feet", "238.7 feet", "168.8 feet"}},
    {"500",
     {"  2.1 feet", "  0.5 feet", "  0.4 feet", "  2.0 feet", "  0.5 feet", "  0.4 feet",
      "  1.9 feet", "  0.5 feet", "  0.3 feet"}},
};

// The fields by name, in the order they are computed.
inline std::array<float, 9> Fields(const QuadDimensions& d) {
  return {d.driven,        d.drivenSide, d.drivenHole,   d.reflector,   d.reflectorSide,
          d.reflectorHole, d.director,   d.directorSide, d.directorHole};
}

// QuadDimensions field indices in the order the results screen shows them.
inline constexpr std::array<int, 9> kScreenOrder = {3, 4, 5, 0, 1, 2, 6, 7, 8};

}  // namespace quad3::worked

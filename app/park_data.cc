/*
 * Supplies the wording for service and class codes; the search screen lists the table in order,
 * and the detail screen also tests each value.
 */
#include "app/guide.h"

namespace kpg {

// Each value is its own bit, so sums stay unambiguous: 5 is campsites plus swimming. All twelve
// add up to 4095, the mask in service_search_matches.
const std::array<ServiceFlag, 12> kServiceFlags{{
    {1, "   1: Campsites", "Campsites:              ", 5},
    {2, "   2: Picnic Sites", "Picnic sites:           ", 7},
    {4, "   4: Swimming", "Swimming:               ", 9},
    {8, "   8: Hiking Trails", "Hiking trails:          ", 11},
    {16, "  16: Viewing Point", "Viewing point:          ", 13},
    {32, "  32: Playground", "Playground:             ", 15},
    {64, "  64: Sewage Dumping", "Sewage dumping:         ", 17},
    {128, " 128: Boat Launch", "Boat launch:            ", 19},
    {256, " 256: Interpretation Program", "Interpretation program: ", 21},
    {512, " 512: Comfort Station", "Comfort station:        ", 23},
    {1024, "1024: Cross-Country Skiing", "Cross country skiing:   ", 25},
    {2048, "2048: Electrical/Water Hookups", "Electric hookups:       ", 27},
}};

// show_park_details dereferences the result for codes 1 to 4 unchecked, so each must keep a text.
std::optional<std::string_view> park_class_text(std::int16_t code) {
  switch (code) {
    case 1: return "Natural Environment Park";
    case 2: return "Outdoor Recreation Park";
    case 3: return "Natural/Scenic Attraction Park";
    case 4: return "Wilderness/Ecological Reserve";
    default: return std::nullopt;
  }
}

}  // namespace kpg

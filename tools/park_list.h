// The parks of the guide: placed on the map's land, classed and given
// services by the ground they lie on, named from invented words, and
// written out in the park file's layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/guide_noise.h"
#include "tools/map_legend.h"
#include "tools/province_map.h"
#include "tools/province_terrain.h"

namespace kpg::guide_data {

inline constexpr int kParkCount = 84;
inline constexpr int kCaldorenParks = 3;
inline constexpr int kDotSize = 5;

// Made-up words, one for each park; none is a real place or person.
inline constexpr std::array<std::string_view, kParkCount> kNameWords{
    "Aldrevane",  "Ambrevel",   "Arvesk",     "Astrimoor",  "Bellatesk",  "Belvorran",  "Brisquel",
    "Carrowvin",  "Cindravel",  "Corvendel",  "Dallovar",   "Davrenskel", "Dervaskel",  "Dunmirrel",
    "Elvastrie",  "Erranoch",   "Eskaldrin",  "Estevorre",  "Fallovane",  "Feskerrow",  "Frennimar",
    "Galdrenne",  "Gorvassel",  "Gwillaran",  "Halvestrin", "Harrivesk",  "Hoskavel",   "Hulvenna",
    "Ilvarrin",   "Isquenne",   "Jarrovel",   "Jessavar",   "Kaldremor",  "Kessimbar",  "Kethilvane",
    "Korrivane",  "Lassovrin",  "Lestorval",  "Lindravel",  "Lurrivane",  "Maldrovine", "Merrovask",
    "Mirrenquay", "Morvanelle", "Narrovel",   "Nesquarra",  "Nimbrevel",  "Norrevin",   "Olvestran",
    "Orranquel",  "Ossovaire",  "Ostrigal",   "Pallevrin",  "Pellinquar", "Perrovask",  "Phennadoc",
    "Quarrindel", "Quelvastro", "Quillomere", "Rasselvin",  "Revadrosk",  "Rhostravel", "Rovannel",
    "Sarrovine",  "Selvarran",  "Skellivar",  "Solvennic",  "Tamsevik",   "Tarrelvos",  "Tesquivar",
    "Tollemvarr", "Torvessil",  "Ulvarrine",  "Ustravel",   "Varrenhesk", "Vaskerrel",  "Velloquin",
    "Vorrelune",  "Wendravel",  "Wystovarr",  "Yarrovesk",  "Yssaquel",   "Zellovar",   "Zennaquist",
};

/// The class codes and service values of the park file.
enum ParkClass : int { kNaturalEnvironment = 1, kOutdoorRecreation = 2, kScenicAttraction = 3, kWilderness = 4 };

enum Service : int {
  kCampsites = 1,
  kPicnicSites = 2,
  kSwimming = 4,
  kHikingTrails = 8,
  kViewingPoint = 16,
  kPlayground = 32,
  kSewageDumping = 64,
  kBoatLaunch = 128,
  kInterpretation = 256,
  kComfortStation = 512,
  kSkiing = 1024,
  kHookups = 2048,
};

struct Park {
  std::string name;
  int park_class = 0;
  int services = 0;
  int map_x = 0;  // top-left pixel of the dot's 5 x 5 box; 0, 0 in Caldoren
  int map_y = 0;
};

/// What lies around a park's dot, for its class, services and name.
struct Surroundings {
  bool in_caldoren = false;
  bool by_sea = false;
  bool by_lake = false;
  bool by_river = false;
  bool on_island = false;
  bool north = false;
  bool pines = false;
  int height = 0;
  int forest = 0;  // forest pixels within five pixels of the centre
  int sea_steps = 0;
};

/// True when the size x size box from (left, top) lies on the picture and
/// every pixel of it is land.
inline bool box_on_land(const Picture& picture, int left, int top, int size) {
  for (int y = top; y < top + size; ++y) {
    for (int x = left; x < left + size; ++x) {
      if (!inside(x, y) || !legend::is_land(picture[index_of(x, y)])) return false;
    }
  }
  return true;
}

/// Dot positions spread over the land: each next one as far as possible
/// from those chosen, weighted towards water, where parks gather. A dot
/// keeps a pixel of land all round it and three pixels from the edges.
inline std::vector<std::array<int, 2>> place_dots(const Picture& picture, const Terrain& terrain, int count) {
  constexpr int kEdge = 3;
  struct Candidate {
    int x, y, weight;
    std::int64_t nearest;
  };
  std::vector<Candidate> candidates;
  std::vector<bool> water(kPixels);
  for (int i = 0; i < kPixels; ++i) water[i] = !terrain.land[i] || terrain.lake[i];
  const std::vector<int> water_steps = distance_from(water, 16);
  for (int y = kEdge; y + kDotSize <= kHeight - kEdge; ++y) {
    for (int x = kEdge; x + kDotSize <= kWidth - kEdge; ++x) {
      if (!box_on_land(picture, x - 1, y - 1, kDotSize + 2)) continue;
      const int near_water = water_steps[index_of(x + 2, y + 2)] <= 8 ? 3 : 0;
      candidates.push_back({x, y, 4 + near_water, std::int64_t{1} << 40});
    }
  }
  std::vector<std::array<int, 2>> dots;
  // The first dot goes nearest the middle of the province.
  std::size_t pick = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto distance = [](const Candidate& c) { return (c.x - 178) * (c.x - 178) + (c.y - 96) * (c.y - 96); };
    if (distance(candidates[i]) < distance(candidates[pick])) pick = i;
  }
  while (static_cast<int>(dots.size()) < count) {
    const Candidate chosen = candidates[pick];
    dots.push_back({chosen.x, chosen.y});
    std::int64_t best = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      Candidate& c = candidates[i];
      const std::int64_t dx = c.x - chosen.x, dy = c.y - chosen.y;
      c.nearest = std::min(c.nearest, dx * dx + dy * dy);
      const std::int64_t score = c.nearest * c.weight;
      if (score > best) {
        best = score;
        pick = i;
      }
    }
  }
  return dots;
}

/// What lies around the dot whose box starts at (map_x, map_y); the caller
/// fills in on_island.
inline Surroundings look_around(const Picture& picture, const Terrain& terrain, int map_x, int map_y) {
  Surroundings around;
  const int cx = map_x + 2, cy = map_y + 2;
  for (int dy = -9; dy <= 9; ++dy) {
    for (int dx = -9; dx <= 9; ++dx) {
      const int x = cx + dx, y = cy + dy;
      if (!inside(x, y)) continue;
      const int i = index_of(x, y);
      const int d2 = dx * dx + dy * dy;
      if (d2 <= 36 && terrain.lake[i]) around.by_lake = true;
      if (d2 <= 25 && terrain.river[i]) around.by_river = true;
      const std::uint8_t colour = picture[i];
      if (d2 <= 25 && colour >= legend::kForestFirst && colour < legend::kPineForestFirst + legend::kShades) {
        ++around.forest;
        if (colour >= legend::kPineForestFirst) around.pines = true;
      }
    }
  }
  const int centre = index_of(cx, cy);
  around.sea_steps = terrain.sea_distance[centre];
  around.by_sea = around.sea_steps <= 6;
  around.height = terrain.height[centre];
  around.north = cy < 70;
  return around;
}

/// Land pixels of the piece of land each pixel lies on (0 at sea).
inline std::vector<int> land_area(const Terrain& terrain) {
  std::vector<int> area(kPixels, 0);
  for (const auto& part : components(terrain.land)) {
    for (int i : part) area[i] = static_cast<int>(part.size());
  }
  return area;
}

/// Classes by what suits the ground: the remotest dots become wilderness
/// reserves; the highest, and those on rivers or high above the sea, scenic
/// attractions; those by the water in the settled south recreation parks;
/// the rest natural environment parks. Caldoren's parks keep their class.
inline void assign_classes(std::vector<Park>& parks, const std::vector<Surroundings>& around) {
  struct Quota {
    int park_class, count;
  };
  constexpr std::array<Quota, 3> kQuotas{{{kWilderness, 13}, {kScenicAttraction, 15}, {kOutdoorRecreation, 25}}};
  auto score = [&](int park_class, const Surroundings& s, const Park& p) {
    switch (park_class) {
      case kWilderness:
        return s.sea_steps * 3 + s.height / 600 + (s.north ? 40 : 0) + s.forest / 4 - p.map_y / 4;
      case kScenicAttraction:
        return s.height / 350 + (s.by_river ? 18 : 0) + (s.by_sea && s.height > kLowlandTop / 2 ? 24 : 0);
      default:
        return (s.by_lake ? 30 : 0) + (s.by_sea ? 34 : 0) + (s.by_river ? 8 : 0) - s.height / 900 + p.map_y / 6;
    }
  };
  for (const auto& [park_class, count] : kQuotas) {
    for (int n = 0; n < count; ++n) {
      int best = -1, best_score = 0;
      for (std::size_t i = 0; i < parks.size(); ++i) {
        if (parks[i].park_class != 0 || around[i].in_caldoren) continue;
        const int value = score(park_class, around[i], parks[i]);
        if (best < 0 || value > best_score) {
          best = static_cast<int>(i);
          best_score = value;
        }
      }
      parks[best].park_class = park_class;
    }
  }
  for (Park& park : parks) {
    if (park.park_class == 0) park.park_class = kNaturalEnvironment;
  }
}

/// A plausible set of services for the class and the ground: reserves have
/// little beyond trails and rough campsites, recreation parks nearly
/// everything; swimming and boats need water, skiing the snowy north or
/// the hills, dumping stations and hookups a campground.
inline int choose_services(int park_class, const Surroundings& s, Random& random) {
  const bool water = s.by_sea || s.by_lake || s.by_river;
  const bool snow = s.north || s.height >= kMeadowTop;
  struct Odds {
    int service, percent;
    bool allowed;
  };
  auto roll = [&](std::initializer_list<Odds> odds) {
    int services = 0;
    for (const Odds& o : odds) {
      if (o.allowed && random.chance(o.percent)) services |= o.service;
    }
    if (!(services & kCampsites)) services &= ~(kSewageDumping | kHookups);
    return services;
  };
  switch (park_class) {
    case kWilderness:
      return roll({{kCampsites, 50, true}, {kHikingTrails, 65, true}, {kBoatLaunch, 35, water}, {kViewingPoint, 15, true}});
    case kScenicAttraction:
      return roll({{kViewingPoint, 90, true}, {kHikingTrails, 75, true}, {kPicnicSites, 70, true},
                   {kInterpretation, 50, true}, {kComfortStation, 45, true}, {kCampsites, 20, true},
                   {kSkiing, 35, snow}, {kSwimming, 25, water}, {kPlayground, 10, true}});
    case kOutdoorRecreation:
      return roll({{kCampsites, 92, true}, {kPicnicSites, 95, true}, {kSwimming, 90, water}, {kHikingTrails, 55, true},
                   {kViewingPoint, 20, true}, {kPlayground, 85, true}, {kSewageDumping, 80, true},
                   {kBoatLaunch, 80, water}, {kInterpretation, 30, true}, {kComfortStation, 92, true},
                   {kSkiing, 35, snow}, {kHookups, 70, true}});
    default:
      return roll({{kCampsites, 85, true}, {kPicnicSites, 60, true}, {kSwimming, 65, water}, {kHikingTrails, 85, true},
                   {kViewingPoint, 40, true}, {kPlayground, 30, true}, {kSewageDumping, 40, true},
                   {kBoatLaunch, 55, water}, {kInterpretation, 70, true}, {kComfortStation, 60, true},
                   {kSkiing, 60, snow}, {kHookups, 25, true}});
  }
}

/// The park's name: its word and, mostly, a feature of the ground it lies
/// on ("Lake ...", "... Falls", "... Hills").
inline std::string choose_name(std::string_view word, int park_class, const Surroundings& s, Random& random) {
  auto pick = [&](std::initializer_list<std::string_view> patterns) {
    const std::string_view pattern = *(patterns.begin() + random.below(static_cast<int>(patterns.size())));
    std::string name(pattern);
    name.replace(name.find('*'), 1, word);
    return name;
  };
  if (random.chance(15)) return std::string(word);
  if (s.in_caldoren) return pick({"* Woods", "* Lake", "* Hills", "* Valley"});
  if (s.on_island) return pick({"* Island", "* Isles"});
  const bool wild = park_class == kWilderness, scenic = park_class == kScenicAttraction;
  // Not every park by the water is named after it.
  if (s.by_sea && random.chance(80)) {
    if (wild) return pick({"* Coast", "* Headland", "* Shoals"});
    if (scenic) return pick({"Cape *", "* Point", "* Bluffs"});
    if (park_class == kOutdoorRecreation) return pick({"* Beach", "* Sands", "* Bay"});
    return pick({"* Bay", "* Cove", "* Shore"});
  }
  if (s.by_lake && random.chance(70)) {
    if (wild) return pick({"* Lakes", "* Waters"});
    if (scenic) return pick({"* Narrows", "Lake *"});
    return pick({"Lake *", "* Lake", "* Lakes"});
  }
  if (s.by_river && random.chance(80)) {
    if (scenic) return pick({"* Falls", "* Gorge", "* Rapids"});
    if (wild) return pick({"* Headwaters", "* Creek"});
    return pick({"* River", "* Valley", "* Creek"});
  }
  if (s.height >= kHillsTop) return scenic ? pick({"Mount *", "* Peak"}) : pick({"* Highlands", "* Ridge"});
  if (s.height >= kMeadowTop) return pick({"* Hills", "* Uplands", "* Ridge"});
  if (s.forest > 40) return s.pines ? pick({"* Pines", "* Forest"}) : pick({"* Woods", "* Forest"});
  if (wild) return pick({"* Bog", "* Fen", "* Barrens"});
  return pick({"* Meadows", "* Plains", "*"});
}

/// The 84 parks in list order (by name, in byte order): 81 with dots on the
/// picture's land and 3 in Caldoren, off the map, at (0, 0).
inline std::vector<Park> make_parks(const Picture& picture, const Terrain& terrain) {
  const auto dots = place_dots(picture, terrain, kParkCount - kCaldorenParks);
  const std::vector<int> area = land_area(terrain);
  std::vector<Park> parks(kParkCount);
  std::vector<Surroundings> around(kParkCount);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    parks[i].map_x = dots[i][0];
    parks[i].map_y = dots[i][1];
    around[i] = look_around(picture, terrain, dots[i][0], dots[i][1]);
    around[i].on_island = area[index_of(dots[i][0] + 2, dots[i][1] + 2)] < 2500;
  }
  // Caldoren's parks lie off the map: a reserve, a natural environment
  // park and a recreation park by the water.
  constexpr std::array<int, kCaldorenParks> kCaldorenClasses{kWilderness, kNaturalEnvironment, kOutdoorRecreation};
  for (int n = 0; n < kCaldorenParks; ++n) {
    const std::size_t i = dots.size() + static_cast<std::size_t>(n);
    around[i].in_caldoren = true;
    around[i].by_lake = true;
    parks[i].park_class = kCaldorenClasses[n];
  }
  assign_classes(parks, around);

  std::vector<std::string_view> words(kNameWords.begin(), kNameWords.end());
  Random shuffle(kSeed + 101u);
  for (std::size_t i = words.size() - 1; i > 0; --i) {
    std::swap(words[i], words[static_cast<std::size_t>(shuffle.below(static_cast<int>(i + 1)))]);
  }
  for (std::size_t i = 0; i < parks.size(); ++i) {
    Random random(kSeed + 1000u * static_cast<std::uint32_t>(i + 1));
    parks[i].services = choose_services(parks[i].park_class, around[i], random);
    parks[i].name = choose_name(words[i], parks[i].park_class, around[i], random);
  }

  // The remotest reserve offers nothing at all.
  int remotest = -1;
  for (std::size_t i = 0; i < dots.size(); ++i) {
    if (parks[i].park_class == kWilderness && (remotest < 0 || around[i].sea_steps > around[remotest].sea_steps)) {
      remotest = static_cast<int>(i);
    }
  }
  parks[remotest].services = 0;

  // One name holds a comma, so the file has to quote it: the first
  // recreation park on the sea coast is a beach on one of its shores.
  for (std::size_t i = 0; i < dots.size(); ++i) {
    if (parks[i].park_class == kOutdoorRecreation && around[i].by_sea && !around[i].on_island) {
      parks[i].name = std::string(words[i]) + " Beach, " + (parks[i].map_x < kWidth / 2 ? "West" : "East") + " Shore";
      break;
    }
  }

  std::sort(parks.begin(), parks.end(), [](const Park& a, const Park& b) { return a.name < b.name; });
  return parks;
}

/// What the guide relies on; a failure means the generator needs mending.
inline bool check_parks(const std::vector<Park>& parks) {
  bool good = true;
  auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "make_guide_data: %s\n", message.c_str());
    good = false;
  };
  for (std::size_t i = 0; i < parks.size(); ++i) {
    if (parks[i].name.size() > 38) fail("name too long: " + parks[i].name);
    if (i > 0 && !(parks[i - 1].name < parks[i].name)) fail("names not strictly ascending at " + parks[i].name);
    for (std::size_t j = 0; j < i; ++j) {
      const bool apart = std::abs(parks[i].map_x - parks[j].map_x) >= kDotSize ||
                         std::abs(parks[i].map_y - parks[j].map_y) >= kDotSize;
      const bool caldoren = parks[i].map_x == 0 && parks[i].map_y == 0;
      if (!apart && !caldoren) fail("dots overlap: " + parks[i].name + " and " + parks[j].name);
    }
  }
  for (int service = 1; service <= 2048; service *= 2) {
    const auto offering = std::count_if(parks.begin(), parks.end(), [&](const Park& p) { return p.services & service; });
    if (offering < 4) fail("too few parks offer service " + std::to_string(service));
  }
  return good;
}

/// The park file's text: three CR LF lines a park (the name, quoted when it
/// holds a comma; class,services; map_x,map_y), then the end marker.
inline std::string park_file(const std::vector<Park>& parks) {
  std::string text;
  for (const Park& park : parks) {
    const bool quoted = park.name.find(',') != std::string::npos;
    text += quoted ? '"' + park.name + '"' : park.name;
    text += "\r\n" + std::to_string(park.park_class) + ',' + std::to_string(park.services) + "\r\n";
    text += std::to_string(park.map_x) + ',' + std::to_string(park.map_y) + "\r\n";
  }
  return text + "{{END}}\r\n";
}

}  // namespace kpg::guide_data

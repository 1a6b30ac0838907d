// What a screen is, as the screen itself tells the console.
//
// The screens of app/ know what they show; a host knows only cells and
// pixels. So each screen gives the console its role with the facts a
// sighted user reads off it (the pointed park, the parks found, where the
// map's dot lies), the console hands it to every host with the view, and
// a host that says the screen in words (a screen reader's text, a window's
// title, a terminal's reading mode) reads the role, never the wording.
// A role belongs to the page it was given on, and goes when that page is
// cleared or the display changes size or mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kpg {

struct ScreenRole {
  enum Kind : std::uint8_t {
    kNone,           ///< not told (the screen as found, the display check's message)
    kTitle,
    kHelp,
    kLoading,        ///< the park file read, the names analysed
    kList,           ///< the list of parks; `park` is the pointed one
    kParkPage,       ///< `park` with its `park_class` and `services`
    kMap,            ///< the map of `park`, its dot at `dot`; no dot: the park is off the map
    kSearchPrompt,   ///< the services and the number entry of the search
    kSearching,      ///< the search running through the parks
    kSearchResults,  ///< the search done: `parks` are those it found
    kReport,         ///< the fatal report; `report` is its line
  };
  /// A point of the 320 x 200 picture, 0-based.
  struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  // The texts are in code page 437, as the screens print them.
  Kind kind = kNone;
  std::string park;
  std::string park_class;             ///< kParkPage: the class's text; empty when it has none
  std::vector<std::string> services;  ///< kParkPage: the names of the services it offers
  std::optional<Point> dot;           ///< kMap: the dot's centre
  std::vector<std::string> parks;     ///< kSearchResults
  std::string report;                 ///< kReport
  // The texts are in code page 437, as the screens print them.

  /// A role that carries nothing but its kind.
  static ScreenRole of(Kind kind) {
    ScreenRole role;
    role.kind = kind;
    return role;
  }
  static ScreenRole list(std::string pointed) {
    ScreenRole role = of(kList);
    role.park = std::move(pointed);
    return role;
  }
  static ScreenRole park_page(std::string name, std::string class_text, std::vector<std::string> offered) {
    ScreenRole role = of(kParkPage);
    role.park = std::move(name);
    role.park_class = std::move(class_text);
    role.services = std::move(offered);
    return role;
  }
  static ScreenRole map(std::string name, std::optional<Point> at) {
    ScreenRole role = of(kMap);
    role.park = std::move(name);
    role.dot = at;
    return role;
  }
  static ScreenRole results(std::vector<std::string> found) {
    ScreenRole role = of(kSearchResults);
    role.parks = std::move(found);
    return role;
  }
  static ScreenRole fatal_report(std::string line) {
    ScreenRole role = of(kReport);
    role.report = std::move(line);
    return role;
  }

  friend bool operator==(const ScreenRole&, const ScreenRole&) = default;
};

}  // namespace kpg

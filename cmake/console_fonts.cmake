# make_glyph_source converts the system's console fonts into the guide's
# glyphs at build time; without them the build would stop halfway, so they
# are looked for here, by the names graphics/font_files.cc reads (one of
# 8 lines and one of 16 is enough), and the package that brings them named.
set(kpg_font_folders /usr/share/consolefonts /usr/share/kbd/consolefonts /usr/lib/kbd/consolefonts)
find_file(KPG_CONSOLE_FONT_8
  NAMES FullGreek-VGA8.psf.gz Uni2-VGA8.psf.gz Uni1-VGA8.psf.gz Lat2-VGA8.psf.gz Lat15-VGA8.psf.gz
  PATHS ${kpg_font_folders} NO_DEFAULT_PATH)
find_file(KPG_CONSOLE_FONT_16
  NAMES FullGreek-VGA16.psf.gz Uni2-VGA16.psf.gz default8x16.psfu.gz default8x16.psf.gz Uni1-VGA16.psf.gz
        Lat15-VGA16.psf.gz
  PATHS ${kpg_font_folders} NO_DEFAULT_PATH)
if(NOT KPG_CONSOLE_FONT_8 OR NOT KPG_CONSOLE_FONT_16)
  # Not kept in the cache, so that the next configure looks again.
  unset(KPG_CONSOLE_FONT_8 CACHE)
  unset(KPG_CONSOLE_FONT_16 CACHE)
  message(FATAL_ERROR "No 8- and 16-line console fonts in ${kpg_font_folders}: the guide's glyphs are made "
                      "from them. On Debian, install console-setup-linux (scripts/install-deps does).")
endif()

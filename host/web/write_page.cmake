# cmake -DSITE=folder -DPAGE=file -P write_page.cmake
# Writes SITE/index.html from PAGE with the length of each file the first
# visit loads, for the loading screen's progress line: the page's script
# and program as built, the park files as bundled.
set(KPG_LOAD_SIZES "")
foreach(name parkguide.js parkguide.wasm KSTVPARK.DAT KSTVMAP.DAT KSTVMAP.PIC)
  file(SIZE "${SITE}/${name}" size)
  if(KPG_LOAD_SIZES)
    string(APPEND KPG_LOAD_SIZES ", ")
  endif()
  string(APPEND KPG_LOAD_SIZES "'${name}': ${size}")
endforeach()
set(KPG_LOAD_SIZES "{${KPG_LOAD_SIZES}}")
configure_file("${PAGE}" "${SITE}/index.html" @ONLY)

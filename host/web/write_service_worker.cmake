# cmake -DSITE=folder -DTEMPLATE=file -P write_service_worker.cmake
# Writes SITE/service_worker.js from TEMPLATE, its cache named after the
# contents of the page, the script and the program.
set(contents "")
foreach(name index.html parkguide.js parkguide.wasm parkguide.webmanifest)
  file(SHA256 "${SITE}/${name}" digest)
  string(APPEND contents "${digest}")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING "${version}" 0 16 KPG_BUNDLE_VERSION)
configure_file("${TEMPLATE}" "${SITE}/service_worker.js" @ONLY)

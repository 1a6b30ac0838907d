# cmake -DSITE=folder -DTEMPLATE=file -P write_service_worker.cmake
# Writes SITE/service_worker.js from TEMPLATE: beside each of the guide's
# own files the SHA-256 of its contents, which the worker checks what it
# serves against, and its cache named after them all.
set(contents "")
set(KPG_BUNDLE_DIGESTS "")
foreach(name index.html parkguide.js parkguide.wasm parkguide.webmanifest icon-192.png icon-512.png)
  file(SHA256 "${SITE}/${name}" digest)
  string(APPEND contents "${name}=${digest};")
  if(KPG_BUNDLE_DIGESTS)
    string(APPEND KPG_BUNDLE_DIGESTS ",\n")
  endif()
  string(APPEND KPG_BUNDLE_DIGESTS "  '${name}': '${digest}'")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING "${version}" 0 16 KPG_BUNDLE_VERSION)
configure_file("${TEMPLATE}" "${SITE}/service_worker.js" @ONLY)

# The finished site's list (site.json: the version, and each file with its
# size and its gzip size) and a .gz beside each file for servers that send
# precompressed files (nginx gzip_static, Apache with the rules in the manual).
# The service worker (sw.js) is written from its template with the version,
# so that a new build replaces the cached site whole.
#   cmake -DSITE=FOLDER -DTEMPLATE=sw.js.in -P site_files.cmake
file(GLOB_RECURSE all RELATIVE "${SITE}" "${SITE}/*")
set(files "")
foreach(name ${all})
  if(NOT name MATCHES "\\.gz$" AND NOT name STREQUAL "site.json" AND NOT name STREQUAL "sw.js")
    list(APPEND files "${name}")
  endif()
endforeach()
list(SORT files)
set(digests "")
foreach(name ${files})
  file(SHA256 "${SITE}/${name}" digest)
  string(APPEND digests "${name}=${digest};")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)

# sw.js from its template, then the .gz files and the list, sw.js among them.
file(READ "${TEMPLATE}" worker)
string(REPLACE "@SITE_VERSION@" "${version}" worker "${worker}")
# The voice (espeak-ng, several megabytes, loaded only once speech is chosen),
# the ready course (a megabyte, copied into the browser's folder when its
# entry is first chosen) and the lookup box's dictionary (fetched at its first
# use) stay out of the cache that every first visit fills.
set(cached "")
foreach(name ${files})
  if(NOT name MATCHES "^espeak-ng\\." AND NOT name MATCHES "^course/" AND NOT name MATCHES "^dictionary/")
    string(APPEND cached "\n  '${name}',")
  endif()
endforeach()
string(REPLACE "@SITE_FILES@" "${cached}" worker "${worker}")
file(WRITE "${SITE}/sw.js" "${worker}")
list(APPEND files sw.js)

set(entries "")
set(total 0)
set(total_gz 0)
foreach(name ${files})
  # Made again only when the file is newer (the dictionary's take seconds).
  if("${SITE}/${name}" IS_NEWER_THAN "${SITE}/${name}.gz")
    execute_process(COMMAND gzip -9 -n -k -f "${SITE}/${name}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip failed on ${SITE}/${name}")
    endif()
  endif()
  file(SIZE "${SITE}/${name}" size)
  file(SIZE "${SITE}/${name}.gz" size_gz)
  math(EXPR total "${total} + ${size}")
  math(EXPR total_gz "${total_gz} + ${size_gz}")
  if(entries)
    string(APPEND entries ",\n")
  endif()
  string(APPEND entries "    \"${name}\": [${size}, ${size_gz}]")
endforeach()
file(WRITE "${SITE}/site.json"
  "{\n  \"version\": \"${version}\",\n  \"bytes\": ${total},\n  \"gzip_bytes\": ${total_gz},\n"
  "  \"files\": {\n${entries}\n  }\n}\n")

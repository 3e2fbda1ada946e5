# Copies a folder of data files (the starter data, the ready course) into a
# folder of the site (starter/, course/) with their list (index.json), which
# the page reads when it first fills its own folder from them.
#   cmake -DSOURCE=FOLDER -DDEST=FOLDER -P starter_files.cmake
file(GLOB names RELATIVE "${SOURCE}" "${SOURCE}/*")
list(SORT names)
file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}")
set(json "")
foreach(name ${names})
  # Data files never start with a dot; the folder's lock file does.
  if(NOT IS_DIRECTORY "${SOURCE}/${name}" AND NOT name MATCHES "^\\.")
    file(COPY "${SOURCE}/${name}" DESTINATION "${DEST}")
    if(json)
      string(APPEND json ",")
    endif()
    string(APPEND json "\"${name}\"")
  endif()
endforeach()
file(WRITE "${DEST}/index.json" "[${json}]\n")

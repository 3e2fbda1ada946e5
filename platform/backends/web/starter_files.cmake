# Copies the starter data files into the page's starter/ folder with their
# list (index.json), which the page reads on a first visit.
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

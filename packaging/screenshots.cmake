# Pictures of the programs for the package (AppStream data, the user README):
# each program run headless on the starter data, its screen taken at a key wait.
#   cmake -DTIBREN=... -DMELDOR=... -DFENDU=... -DDATA=folder -DOUT=folder -P screenshots.cmake
set(work ${OUT}/work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${OUT})
# NAME PROGRAM KEYS SNAPSHOT: the snapshot taken at that key wait becomes NAME.png.
function(take name program keys snapshot)
  file(REMOVE_RECURSE ${work}/data ${work}/shots)
  file(COPY ${DATA}/ DESTINATION ${work}/data)
  execute_process(COMMAND ${program} --headless --dir ${work}/data --skip-title --keys ${keys}
                          --snapshots ${work}/shots
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  if(NOT EXISTS ${work}/shots/${snapshot})
    message(FATAL_ERROR "${name}: no snapshot ${snapshot} (exit ${code})")
  endif()
  file(COPY_FILE ${work}/shots/${snapshot} ${OUT}/${name}.png)
endfunction()
take(tibren-menu ${TIBREN} "q" 0002.png)
take(tibren-study ${TIBREN} "S" 0003.png)
take(meldor-menu ${MELDOR} "q" 0002.png)
take(fendu-menu ${FENDU} "q" 0002.png)
file(REMOVE_RECURSE ${work})

# Runs a program and checks its exit code, its console output and its trace.
#   -DPROGRAM=path -DARGS=a|b -DENV=VAR=value|... -DWORKDIR=dir
#   -DEXPECT_CODE=n -DEXPECT_STDOUT=regex -DEXPECT_STDERR=regex
#   -DTRACE=file -DEXPECT_TRACE=regex|regex...   (each regex must match a line)
# ARGS, ENV and EXPECT_TRACE are lists separated by "|".
foreach(list ARGS ENV EXPECT_TRACE)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
if(COPY_FILES)
  file(COPY ${COPY_FILES} DESTINATION "${WORKDIR}")
endif()
if(TRACE)
  file(REMOVE "${TRACE}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${ENV} "${PROGRAM}" ${ARGS}
  WORKING_DIRECTORY "${WORKDIR}"
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 60)
message(STATUS "exit code: ${code}\nstdout:\n${out}\nstderr:\n${err}")
if(NOT "${code}" STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}")
endif()
if(DEFINED EXPECT_STDOUT AND NOT out MATCHES "${EXPECT_STDOUT}")
  message(FATAL_ERROR "standard output does not match: ${EXPECT_STDOUT}")
endif()
if(DEFINED EXPECT_STDERR AND NOT err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "standard error does not match: ${EXPECT_STDERR}")
endif()
if(TRACE)
  if(NOT EXISTS "${TRACE}")
    message(FATAL_ERROR "no trace written to ${TRACE}")
  endif()
  file(STRINGS "${TRACE}" lines)
  foreach(pattern IN LISTS EXPECT_TRACE)
    set(found FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "${pattern}")
        set(found TRUE)
        break()
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "no trace line matches: ${pattern}")
    endif()
  endforeach()
endif()

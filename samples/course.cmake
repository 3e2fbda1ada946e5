# Makes the ready course in a new folder beside DEST and puts it in DEST's
# place, so that a build cut short never leaves half a course:
#   cmake -DCARDTOOL=PATH -DDATA=FOLDER -DDEST=FOLDER -DLICENCE=FILE -P course.cmake
# The 1,000 commonest words of the data's word frequencies (cardtool
# commonest), in frequency order, as lessons WORDSA01.PIN ... with their Yale
# and Wade-Giles twins, the characters they use (SHORT.FRM, LONG.FRM,
# HANZI.TXT, COMPONENTS.TXT, COMPONENT-LINES.TXT), ZUZO.SHU naming the first lesson, and the data's licences.
set(work "${DEST}.tmp")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(list "${DEST}-words.txt")
execute_process(COMMAND "${CARDTOOL}" commonest 1000 --data "${DATA}" -o "${list}"
                RESULT_VARIABLE code OUTPUT_QUIET)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cardtool commonest failed (${code})")
endif()
execute_process(COMMAND "${CARDTOOL}" words "${list}" --name WORDSA --data "${DATA}" --ready
                WORKING_DIRECTORY "${work}" RESULT_VARIABLE code OUTPUT_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cardtool words failed (${code}):\n${out}")
endif()
file(REMOVE_RECURSE "${work}/.ZUZO.LCK")
file(GLOB locks "${work}/.*")
if(locks)
  file(REMOVE ${locks})
endif()
configure_file("${LICENCE}" "${work}/LICENCE.TXT" COPYONLY)
file(REMOVE_RECURSE "${DEST}")
file(RENAME "${work}" "${DEST}")

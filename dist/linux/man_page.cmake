# cmake -DHELP2MAN=... -DPROGRAM=... -DNAME=... -DOUTPUT=page.1.gz -P man_page.cmake
# Writes a gzipped man page from the program's --help and --version (the
# workbench's; ravix-cli's is made by cli_man_page.py). A program
# that does not answer them yields no page and a warning, not a failed build;
# the install test then reports the missing page.
get_filename_component(stem "${OUTPUT}" NAME_WE)
set(roff "${OUTPUT}.roff")
file(REMOVE "${OUTPUT}" "${roff}")
# The workbench needs a platform to answer at all, even for --help.
set(env ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen)
# The page is named after the command, not after the title --version prints.
execute_process(COMMAND ${env} "${PROGRAM}" --version
  RESULT_VARIABLE rc OUTPUT_VARIABLE version ERROR_VARIABLE out)
set(include "")
# The workbench's page lists every command's keys, from the program itself
# (`--keys`: keys, menu and command in columns two blanks apart).
if(stem STREQUAL "ravix" AND rc EQUAL 0)
  execute_process(COMMAND ${env} "${PROGRAM}" --keys
    RESULT_VARIABLE keys_rc OUTPUT_VARIABLE listed ERROR_VARIABLE out)
  if(NOT keys_rc EQUAL 0)
    message(WARNING "No KEYS section for ${PROGRAM} (exit ${keys_rc}): ${out}")
  else()
    string(REPLACE "\\" "\\e" listed "${listed}")
    string(REGEX REPLACE "\n$" "" listed "${listed}")
    string(REPLACE "\n" ";" lines "${listed}")
    set(section "[KEYS]\nEvery command of the workbench with its keys and the menu that holds it; the keys work whichever control has the focus, the plain ones except while typing in a text field.\n")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(.+[^ ])  +([A-Za-z]+)  +(.+)$")
        string(APPEND section ".TP\n\\fB${CMAKE_MATCH_1}\\fR\n\\&${CMAKE_MATCH_3} (${CMAKE_MATCH_2})\n")
      endif()
    endforeach()
    set(include "${OUTPUT}.h2m")
    file(WRITE "${include}" "${section}")
  endif()
endif()
if(rc EQUAL 0 AND version MATCHES "([^ \t\n]+)[ \t\n]*$")
  set(version "${CMAKE_MATCH_1}")
  set(include_option "")
  if(include)
    set(include_option "--include=${include}")
  endif()
  # UTF-8 throughout.
  execute_process(
    COMMAND ${env} "${HELP2MAN}" --no-info --locale=C.UTF-8 --section=1 "--name=${NAME}"
            "--version-string=${stem} ${version}" ${include_option}
            --output=${roff} "${PROGRAM}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
else()
  set(out "--version: ${out}")
endif()
if(NOT rc EQUAL 0)
  message(WARNING "No man page for ${PROGRAM} (exit ${rc}): ${out}")
  file(REMOVE "${roff}")
  return()
endif()
execute_process(COMMAND gzip -9 -n -f "${roff}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${roff}")
endif()
file(RENAME "${roff}.gz" "${OUTPUT}")

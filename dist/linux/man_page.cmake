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
if(rc EQUAL 0 AND version MATCHES "([^ \t\n]+)[ \t\n]*$")
  set(version "${CMAKE_MATCH_1}")
  # UTF-8 throughout.
  execute_process(
    COMMAND ${env} "${HELP2MAN}" --no-info --locale=C.UTF-8 --section=1 "--name=${NAME}"
            "--version-string=${stem} ${version}"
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

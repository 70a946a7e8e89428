# cmake -DBUILD_DIR=... -DROOT=... -DPREFIX=/usr -DFILES=a;b -P check_install.cmake
# Installs the build into the scratch root ROOT (as DESTDIR) and checks that
# every listed file, relative to PREFIX, arrived; then that the shared MIME
# database takes the script type.
file(REMOVE_RECURSE "${ROOT}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${ROOT} ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
set(missing "")
foreach(f IN LISTS FILES)
  if(NOT EXISTS "${ROOT}${PREFIX}/${f}")
    list(APPEND missing "${f}")
  endif()
endforeach()
foreach(f IN LISTS EXECUTABLES)
  execute_process(COMMAND test -x "${ROOT}${PREFIX}/${f}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND missing "${f} (executable)")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "Not installed:\n  ${text}")
endif()
if(MIME_DB_TOOL)
  execute_process(COMMAND "${MIME_DB_TOOL}" "${ROOT}${PREFIX}/share/mime" RESULT_VARIABLE rc ERROR_VARIABLE err)
  file(STRINGS "${ROOT}${PREFIX}/share/mime/globs2" globs REGEX "x-ravix-script")
  # Globs without case-sensitive="true" are stored folded: *.oms stands for *.OMS too.
  if(NOT rc EQUAL 0 OR NOT globs MATCHES "application/x-ravix-script:\\*\\.oms")
    message(FATAL_ERROR "MIME package not taken (${rc}: ${err}): ${globs}")
  endif()
endif()
message(STATUS "Installed ${PREFIX}: all files present")

# The WebAssembly build and its tests, where emscripten and Node are
# installed (./test.sh installs them; tools/setup_web.sh lists them). The
# build is made once, by the fixture test web_build, into the build folder.
find_program(RAVIX_EMCC emcc)
find_program(RAVIX_NODE node)
find_program(RAVIX_CHROMIUM NAMES chromium chromium-browser)
find_package(Python3 QUIET COMPONENTS Interpreter)
set(web_out ${CMAKE_BINARY_DIR}/web)
set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)

# Sanitizer builds leave them out: the WebAssembly build is not theirs.
if(RAVIX_SANITIZE)
  return()
endif()
if(RAVIX_EMCC AND RAVIX_NODE AND Python3_Interpreter_FOUND)
  add_test(NAME web_build COMMAND env RAVIX_WEB_OUT=${web_out} RAVIX_WEB_NO_INSTALL=1 RAVIX_WEB_JOBS=2
                                  ${CMAKE_SOURCE_DIR}/tools/build_web.sh)
  # 77: npm or its packages cannot be had; the build is left out and the
  # tests below skip, saying so.
  set_tests_properties(web_build PROPERTIES FIXTURES_SETUP web TIMEOUT 900 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)

  add_executable(extended_rounding_check ${web_dir}/extended_rounding_check.cpp)
  target_include_directories(extended_rounding_check PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME web_extended_rounding
    COMMAND sh ${web_dir}/check_rounding.sh $<TARGET_FILE:extended_rounding_check> ${web_out}/obj/extended_rounding_check.js
            ${web_out}/ravix-wasm.mjs)
  set_tests_properties(web_extended_rounding PROPERTIES FIXTURES_REQUIRED web TIMEOUT 300 SKIP_RETURN_CODE 77)

  # 77 where the build left the check out.
  add_test(NAME web_lane_division
    COMMAND sh -c "[ -f \"$1\" ] || exit 77; exec \"$0\" \"$1\"" ${RAVIX_NODE} ${web_out}/obj/lane_division_check.js)
  set_tests_properties(web_lane_division PROPERTIES FIXTURES_REQUIRED web TIMEOUT 60 SKIP_RETURN_CODE 77)

  add_test(NAME web_shim_bytes
    COMMAND ${Python3_EXECUTABLE} ${web_dir}/compare_shim.py $<TARGET_FILE:ravix-cli> ${web_out}/ravix-wasm.mjs ${CMAKE_SOURCE_DIR}/samples)
  add_test(NAME web_shim_bytes_threads
    COMMAND ${Python3_EXECUTABLE} ${web_dir}/compare_shim.py $<TARGET_FILE:ravix-cli> ${web_out}/ravix-wasm.mjs ${CMAKE_SOURCE_DIR}/samples --threads)
  set_tests_properties(web_shim_bytes web_shim_bytes_threads PROPERTIES FIXTURES_REQUIRED web TIMEOUT 600 SKIP_RETURN_CODE 77)

  # The page in Chromium, driven from Debian's Python with python3-websocket.
  find_program(RAVIX_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  set(page_python "")
  if(RAVIX_DEBIAN_PYTHON)
    execute_process(COMMAND ${RAVIX_DEBIAN_PYTHON} -c "import websocket" RESULT_VARIABLE no_websocket OUTPUT_QUIET ERROR_QUIET)
    if(no_websocket EQUAL 0)
      set(page_python ${RAVIX_DEBIAN_PYTHON})
    endif()
  endif()
  if(RAVIX_CHROMIUM AND page_python)
    foreach(mode threads single)
      set(extra "")
      if(mode STREQUAL "single")
        set(extra --single-thread)
      endif()
      add_test(NAME web_page_${mode}
        COMMAND ${page_python} ${web_dir}/page_test.py $<TARGET_FILE:ravix-cli> ${web_out}/site ${CMAKE_SOURCE_DIR}/samples
                ${RAVIX_CHROMIUM} ${extra})
      set_tests_properties(web_page_${mode} PROPERTIES FIXTURES_REQUIRED web TIMEOUT 300 SKIP_RETURN_CODE 77)
    endforeach()
  else()
    add_test(NAME web_page_skipped COMMAND sh -c "echo 'SKIP: the page test needs chromium and python3-websocket (tools/setup_web.sh installs them)'; exit 77")
    set_tests_properties(web_page_skipped PROPERTIES SKIP_RETURN_CODE 77)
  endif()
else()
  add_test(NAME web_skipped COMMAND sh -c "echo 'SKIP: the WebAssembly tests need emcc, node and python3 (tools/setup_web.sh installs them)'; exit 77")
  set_tests_properties(web_skipped PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The Windows build's tests, run with the cross-compiling emulator (wine) or on Windows itself.
#
# The tests of portable code run as they are. Those that drive the program or the file system
# through Linux means (fork, locales made with localedef, modes, links, mount namespaces, GDAL)
# have Windows counterparts here in win32/, which check the same behaviour the Windows way: code
# pages instead of locales, file attributes and sharing instead of modes, CreateProcess with pipes
# instead of fork.
set(RWPM_PORTABLE_TESTS ascii_hour_test bzip2_source_test calendar_test cell_words_test console_test
    content_test gzip_source_test library_lock_test nls_picture_test number_test odim_hour_test
    peeked_source_test radar_unit_1_test sum_grid_test tar_reader_test)
file(GLOB RWPM_WIN32_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*_test.cc)
set(RWPM_TEST_SOURCES)
foreach(name ${RWPM_PORTABLE_TESTS})
  list(APPEND RWPM_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cc)
endforeach()
list(APPEND RWPM_TEST_SOURCES ${RWPM_WIN32_TESTS})

file(GLOB RWPM_WIN32_SUPPORT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/support/*.cc)
add_library(rwpm_test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/grid_diff.cc
            ${CMAKE_CURRENT_SOURCE_DIR}/support/rw_files.cc
            ${CMAKE_CURRENT_SOURCE_DIR}/support/sum_totals.cc
            ${RWPM_WIN32_SUPPORT})
target_include_directories(rwpm_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                           ${CMAKE_CURRENT_SOURCE_DIR}/win32)
target_link_libraries(rwpm_test_support PUBLIC rwpm GTest::gtest)
target_compile_definitions(rwpm_test_support PUBLIC
  RWPM_SAMPLE_DATA="${CMAKE_SOURCE_DIR}/tests/data"
  RWPM_TEST_DATA="${RWPM_TEST_DATA}")
rwpm_warnings(rwpm_test_support)

# The input forms, packed on the build host with its own tools (make_forms.py says how).
find_program(RWPM_HOST_PYTHON3 python3 REQUIRED)
add_custom_command(
  OUTPUT ${RWPM_TEST_DATA}/forms/done
  COMMAND ${RWPM_HOST_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/win32/make_forms.py
          ${CMAKE_SOURCE_DIR}/tests/data ${RWPM_TEST_DATA}/forms
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/make_forms.py
  VERBATIM)
add_custom_target(rwpm_test_forms ALL DEPENDS ${RWPM_TEST_DATA}/forms/done)

include(${CMAKE_CURRENT_SOURCE_DIR}/hdf5/checks.cmake)

# A test that hangs under wine must not hold up the run.
rwpm_add_tests(SOURCES ${RWPM_TEST_SOURCES} DEPENDS rwpm_test_data rwpm_test_forms
               rwpm_test_hdf5_checks PROPERTIES TIMEOUT 300)

# At a real console: under wine on a Linux host, a terminal gives the program a console of its own
# (code page 850 with German settings), typed at key by key.
if(CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_HOST_UNIX)
  find_program(RWPM_PYTHON3 python3)
  if(RWPM_PYTHON3)
    add_executable(interrupt_helper ${CMAKE_CURRENT_SOURCE_DIR}/win32/interrupt_helper.cc)
    target_link_libraries(interrupt_helper PRIVATE rwpm)
    rwpm_warnings(interrupt_helper)
    add_test(NAME console_win32
             COMMAND ${RWPM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/win32/console_win32.py
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:rw_period_mean> ${RWPM_TEST_DATA}
                     $<TARGET_FILE:interrupt_helper>)
    set_tests_properties(console_win32 PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  endif()
endif()

# The HDF5 hours of odim_hour_test's table of checks (tests/hdf5/checks.tsv), made once by the
# build on the build host with h5py (Debian's python3-h5py) rather than in every run of the test.
# Without h5py the Linux test makes them itself where it can; the Windows tests skip them.
find_program(RWPM_PYTHON3_H5PY python3 PATHS /usr/bin NO_DEFAULT_PATH)
execute_process(COMMAND ${RWPM_PYTHON3_H5PY} -c "import h5py"
                RESULT_VARIABLE RWPM_NO_H5PY OUTPUT_QUIET ERROR_QUIET)
set(RWPM_HDF5_CHECKS)
if(RWPM_NO_H5PY EQUAL 0)
  set(RWPM_HDF5_CHECKS ${RWPM_TEST_DATA}/hdf5-checks/case0.hdf5)
  set(RWPM_HDF5_SAMPLE ${CMAKE_SOURCE_DIR}/tests/data/raa01-rw_10000-latest-dwd---bin.hdf5)
  add_custom_command(
    OUTPUT ${RWPM_HDF5_CHECKS}
    COMMAND ${RWPM_PYTHON3_H5PY} ${CMAKE_SOURCE_DIR}/tests/hdf5/make_hour.py ${RWPM_HDF5_SAMPLE}
            --table ${CMAKE_SOURCE_DIR}/tests/hdf5/checks.tsv ${RWPM_TEST_DATA}/hdf5-checks
            202509220540
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/hdf5/make_hour.py ${CMAKE_SOURCE_DIR}/tests/hdf5/checks.tsv
            ${RWPM_HDF5_SAMPLE}
    VERBATIM)
endif()
add_custom_target(rwpm_test_hdf5_checks ALL DEPENDS ${RWPM_HDF5_CHECKS})

# What a long unattended run of tessaly-acq costs: CPU time and wake-ups.
if(TARGET tessaly-acq AND TARGET tessaly-sim AND TARGET tessaly_testsupport)
  add_executable(acq_bench ${CMAKE_CURRENT_LIST_DIR}/AcqBench.cpp)
  target_link_libraries(acq_bench PRIVATE tessaly_testsupport)
  target_include_directories(acq_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(acq_bench PRIVATE TESSALY_SIM="$<TARGET_FILE:tessaly-sim>"
    TESSALY_ACQ="$<TARGET_FILE:tessaly-acq>")
  add_dependencies(acq_bench tessaly-sim tessaly-acq)
endif()

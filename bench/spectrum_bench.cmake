# Saving and opening a spectrum in each file format.
if(TARGET tessaly_spectrum)
  add_executable(spectrum_bench ${CMAKE_CURRENT_LIST_DIR}/SpectrumBench.cpp)
  target_link_libraries(spectrum_bench PRIVATE tessaly_spectrum)
  target_include_directories(spectrum_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()

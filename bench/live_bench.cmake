# Live update in the real dialog against the simulator: wake-ups at rest and
# while counting, CPU per live refresh, and the redraw with a region marked.
if(TARGET tessaly_app AND TARGET tessaly-sim)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(live_bench ${CMAKE_CURRENT_LIST_DIR}/LiveBench.cpp)
  target_link_libraries(live_bench PRIVATE tessaly_app tessaly_graphctl_installed Qt6::Widgets)
  target_include_directories(live_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(live_bench PRIVATE TESSALY_SIM="$<TARGET_FILE:tessaly-sim>")
  add_dependencies(live_bench tessaly-sim)
endif()

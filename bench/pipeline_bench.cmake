# The whole road of a data block, from the simulator to the repainted graph.
if(TARGET tessaly_app AND TARGET tessaly-sim)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(pipeline_bench ${CMAKE_CURRENT_LIST_DIR}/PipelineBench.cpp)
  target_link_libraries(pipeline_bench PRIVATE tessaly_app tessaly_graphctl_installed Qt6::Widgets)
  target_include_directories(pipeline_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(pipeline_bench PRIVATE TESSALY_SIM="$<TARGET_FILE:tessaly-sim>")
  add_dependencies(pipeline_bench tessaly-sim)
endif()

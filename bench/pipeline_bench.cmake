# The whole road of a data block, from an instrument played on a pty to the
# repainted graph, with every block checked.
if(TARGET tessaly_app AND TARGET tessaly_graphctl_tools)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(pipeline_bench ${CMAKE_CURRENT_LIST_DIR}/PipelineBench.cpp)
  target_link_libraries(pipeline_bench PRIVATE tessaly_app tessaly_graphctl_installed tessaly_graphctl_tools Qt6::Widgets util)
  target_include_directories(pipeline_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()

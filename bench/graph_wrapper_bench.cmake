# One graph refresh through the wrappers against the real stand-in control.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(graph_wrapper_bench ${CMAKE_CURRENT_LIST_DIR}/GraphWrapperBench.cpp)
target_link_libraries(graph_wrapper_bench PRIVATE tessaly_graph tessaly_graphctl tessaly_ui Qt6::Widgets)

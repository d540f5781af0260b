# The graph control: redraw cost against an empty frame, and one refresh
# through its interfaces.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(graph_bench ${CMAKE_CURRENT_LIST_DIR}/GraphBench.cpp)
target_link_libraries(graph_bench PRIVATE tessaly_graphctl_tools tessaly_simcore Qt6::Widgets)

# Included right after the top-level project() (CMAKE_PROJECT_INCLUDE) when the benchmark
# builds in its own directory, so the driver builds without a change to the main tree.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/bench/scan)

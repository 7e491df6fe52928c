# Sources of the graphics units.
list(APPEND QV_CORE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/PictureHelpers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/VersionLabels.cpp)
list(APPEND QV_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/PictureHelpersTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/VersionLabelsTest.cpp)

# The webservice client benchmark (built, not run by CI). The core library
# is defined after this file is read; linking to it by name is fine.
if(QV_BUILD_BENCHMARKS)
  find_package(CURL REQUIRED)
  add_executable(core_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/ShopClientBench.cpp)
  qv_warnings(core_bench)
  target_link_libraries(core_bench PRIVATE core shop_standin_lib benchmark::benchmark CURL::libcurl)
endif()

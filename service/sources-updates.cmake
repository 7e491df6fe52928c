# The timed product and combination updates and the product image upload.
target_sources(service PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ImageUpload.cpp)

qv_test(service_updates_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/UpdatesTestSupport.cpp
    tests/UpdatesTest.cpp
    tests/ImageUploadTest.cpp
    tests/ProductPicturesTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)

if(QV_BUILD_BENCHMARKS)
  add_executable(service_updates_bench bench/UpdatesBench.cpp)
  qv_warnings(service_updates_bench)
  target_link_libraries(service_updates_bench PRIVATE service_test_support service_updates_test_support
    service erp_testing shop_standin_lib
    benchmark::benchmark GTest::gtest platform_db_sanitizer_defaults)
endif()

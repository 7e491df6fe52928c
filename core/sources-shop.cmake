# Sources of the shop units (webservice access, stock, images, element reads).
list(APPEND QV_CORE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/ShopWebservice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ShopCatalogue.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StockUpdates.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ImagesCleanup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ElementReads.cpp)
list(APPEND QV_CORE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ShopWebserviceTest.cpp)
list(APPEND QV_CORE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ShopOperationsTest.cpp)

# Sources of the picture-file rules (which files of a picture folder count).
list(APPEND QV_CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PictureFiles.cpp)
list(APPEND QV_CORE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/PictureFilesTest.cpp)

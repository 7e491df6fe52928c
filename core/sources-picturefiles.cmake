# Sources of the picture-file rules (which files of a picture folder count)
# and of the posts of pictures (whether the shop holds one already).
list(APPEND QV_CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PictureFiles.cpp ${CMAKE_CURRENT_SOURCE_DIR}/PicturePosts.cpp)
list(APPEND QV_CORE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/PictureFilesTest.cpp)

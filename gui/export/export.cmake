# The export form: its element grid, the export run with the per-type exports
# and link writers, the image upload and the screenshots of its types.
target_sources(gui_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ExportGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportScreenshots.cpp
)
target_link_libraries(gui_lib PUBLIC transform)

gui_test(gui_export_tests export/tests/ExportFormTest.cpp)
if(TARGET gui_export_tests)
  target_link_libraries(gui_export_tests PRIVATE service_schema)
endif()

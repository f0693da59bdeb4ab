# The maker's dictionary libraries: Pamuro.so, Lunaro.so, Mebrix.so, Koduna.so, Tirvane.so and
# Sokelt.so, each answering from its data file in Dic/ that the address master writes, through the
# reader of dictdata/ (targets DictionaryData and DictionaryApi, defined there).

foreach(lib Pamuro Lunaro Mebrix Koduna Tirvane Sokelt)
  add_library(${lib} SHARED ${lib}/${lib}.cpp)
  target_link_libraries(${lib} PRIVATE DictionaryData)
  set_target_properties(${lib} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${QV_BIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endforeach()
add_custom_target(DictionaryLibraries DEPENDS Pamuro Lunaro Mebrix Koduna Tirvane Sokelt)
